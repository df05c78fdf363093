// Transactions and savepoints of the offline store.
#include "Kernel/Sql/VRSqlTransaction.h"

#include "Kernel/Sql/VRSqlQuery.h"

#include <sqlite3.h>

VRSqlTransaction::VRSqlTransaction(sqlite3* database) : m_pDatabase(database)
{
    m_bBegan = database != nullptr && VRSqlQuery::executeOnce(database, "BEGIN TRANSACTION") == 0;
}

VRSqlTransaction::~VRSqlTransaction()
{
    if (m_bBegan && !m_bEnded)
        rollback();
}

bool VRSqlTransaction::isOpen() const
{
    return m_bBegan && !m_bEnded && sqlite3_get_autocommit(m_pDatabase) == 0;
}

bool VRSqlTransaction::commit()
{
    if (!m_bBegan || m_bEnded)
        return false;
    m_bEnded = true;
    if (VRSqlQuery::executeOnce(m_pDatabase, "COMMIT") == 0)
        return true;
    // A COMMIT that fails (a full disk, a lock) may leave the transaction open.
    if (sqlite3_get_autocommit(m_pDatabase) == 0)
        VRSqlQuery::executeOnce(m_pDatabase, "ROLLBACK");
    return false;
}

void VRSqlTransaction::rollback()
{
    if (!m_bBegan)
        return;
    m_bEnded = true;
    // A statement error may already have ended the transaction.
    if (sqlite3_get_autocommit(m_pDatabase) == 0)
        VRSqlQuery::executeOnce(m_pDatabase, "ROLLBACK");
}

VRSqlSavepoint::VRSqlSavepoint(sqlite3* database, const char* name) : m_pDatabase(database), m_sName(name)
{
    m_bOutermost = database != nullptr && sqlite3_get_autocommit(database) != 0;
    m_bBegan = database != nullptr && VRSqlQuery::executeOnce(database, ("SAVEPOINT " + m_sName).c_str()) == 0;
}

VRSqlSavepoint::~VRSqlSavepoint()
{
    if (m_bBegan && !m_bEnded)
        rollback();
}

bool VRSqlSavepoint::release()
{
    if (!m_bBegan || m_bEnded)
        return false;
    if (VRSqlQuery::executeOnce(m_pDatabase, ("RELEASE " + m_sName).c_str()) == 0) {
        m_bEnded = true;
        return true;
    }
    rollback();
    return false;
}

void VRSqlSavepoint::rollback()
{
    if (!m_bBegan || m_bEnded)
        return;
    m_bEnded = true;
    if (sqlite3_get_autocommit(m_pDatabase) != 0)
        return;  // an error rolled the outermost transaction back already
    VRSqlQuery::executeOnce(m_pDatabase, ("ROLLBACK TO " + m_sName).c_str());
    VRSqlQuery::executeOnce(m_pDatabase, ("RELEASE " + m_sName).c_str());
    // An outermost savepoint is a transaction of its own: it must not stay open.
    if (m_bOutermost && sqlite3_get_autocommit(m_pDatabase) == 0)
        VRSqlQuery::executeOnce(m_pDatabase, "ROLLBACK");
}

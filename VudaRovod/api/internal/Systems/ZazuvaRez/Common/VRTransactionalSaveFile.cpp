// Save paths in the documents folder.
#include "VRTransactionalSaveFile.h"

#include "device/DeviceInfo.h"

// Joins the documents directory and a file name, adding a slash only when the directory lacks a
// final one.
std::string VRTransactionalSaveFile::getSavePathForFile(const std::string& fileName)
{
    std::string path = platform::DeviceInfo::current().m_sDocumentsDirectory;
    if (path.empty())
        return path;
    if (path.back() != '/')
        path += '/';
    return path + fileName;
}

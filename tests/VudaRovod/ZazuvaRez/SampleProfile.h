// A small record as a data class describes it, shared by the binary serializer tests and the
// fuzz target: one function both writes and reads every kind of value.
#pragma once

#include <string>
#include <vector>

#include "Kernel/IO/VRISerializer.h"

struct Profile {
    int m_nLevel = 0;
    bool m_bOnline = false;
    std::string m_sName;
    double m_fRating = 0.0;
    long long m_nScore = 0;
    unsigned int m_nFlags = 0;
    float m_fRatio = 0.0f;
    VRData m_avatar;
    std::vector<std::string> m_friends;

    void io(VRISerializer* s)
    {
        VRISerializer::Scope scope(s, "profile");
        s->io("level", m_nLevel);
        s->io("online", m_bOnline);
        s->io("name", m_sName);
        s->io("rating", m_fRating);
        s->io("score", m_nScore);
        s->io("flags", m_nFlags);
        s->io("ratio", m_fRatio);
        s->io("avatar", m_avatar);
        s->serialize("friends", "friend", m_friends);
    }
};

inline Profile sampleProfile()
{
    Profile p;
    p.m_nLevel = -7;
    p.m_bOnline = true;
    p.m_sName = "R\xc3\xa4ven";
    p.m_fRating = 1234.5;
    p.m_nScore = 1LL << 40;
    p.m_nFlags = 0xFFFFFFFFu;
    p.m_fRatio = 0.25f;
    p.m_avatar = {0, 1, 2, 255};
    p.m_friends = {"ann", "", "bo"};
    return p;
}

// The body of every class's staticClass(): the class's record, defined on the first call and the
// same one on every later call.
#pragma once

#include "objects/Object.h"

namespace platform {

// T's record, named name, under Parent's record.
template <class T, class Parent>
const ClassInfo& defineClassOnce(const char* name)
{
    static const ClassInfo& s_class = *ClassInfo::define<T>(name, Parent::staticClass());
    return s_class;
}

// The same, with the actions build adds to the record (build(ClassInfo&) runs once, on the first
// call, before the record is handed out).
template <class T, class Parent, class Build>
const ClassInfo& defineClassOnce(const char* name, Build build)
{
    static const ClassInfo& s_class = [&]() -> const ClassInfo& {
        ClassInfo& cls = *ClassInfo::define<T>(name, Parent::staticClass());
        build(cls);
        return cls;
    }();
    return s_class;
}

} // namespace platform

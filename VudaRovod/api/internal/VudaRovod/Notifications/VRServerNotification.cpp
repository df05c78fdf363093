// Server notices.
#include "VRServerNotification.h"

#include "Services/Bases/VRResourceFields.h"

#include "objects/ClassDefinition.h"

namespace {

namespace F = VRResourceFields;

// Element name, setter, getter and field, in the order of the data map.
struct TextField {
    // The element is the name in the reply. The setter and getter can differ from it: "backImage"
    // goes with setBackgroundImage: and backgroundImage.
    const char* m_pElement;
    const char* m_pSetter;
    const char* m_pGetter;
};
// Row order matters twice: staticClass() picks rows by fixed index, and getDataMap() adds them to
// the map from first to last. A row inserted in the middle shifts the later indices, so the
// numbers in staticClass() must move with it.
constexpr TextField kFields[] = {
    {"showDefaultNotification", "setShowDefaultNotification:", "showDefaultNotification"},
    {"text", "setText:", "text"},
    {"detail", "setDetail:", "detail"},
    {"backDefaultImage", "setBackgroundDefaultImage:", "backgroundDefaultImage"},
    {"backImage", "setBackgroundImage:", "backgroundImage"},
    {"iconDefaultImage", "setIconDefaultImage:", "iconDefaultImage"},
    {"iconImage", "setIconImage:", "iconImage"},
    {"statusDefaultImage", "setStatusDefaultImage:", "statusDefaultImage"},
    {"statusImage", "setStatusImage:", "statusImage"},
    {"score", "setScore:", "score"},
    {"inputTab", "setInputTab:", "inputTab"},
    {"inputControllerName", "setInputControllerName:", "inputControllerName"},
};

} // namespace

// Pairs row n of the table with a member by hand, and the compiler can't tell when the two
// disagree. Row 4, for example, is "backImage" and has to stay with m_sBackgroundImage. Taking the
// selector names from the table keeps them the same as those getDataMap() hands out.
const platform::ClassInfo& VRServerNotification::staticClass()
{
    using N = VRServerNotification;
    return platform::defineClassOnce<N, VRResource>("VRServerNotification", [](platform::ClassInfo& cls) {
        F::text<&N::m_sShowDefaultNotification>(cls, kFields[0].m_pSetter, kFields[0].m_pGetter);
        F::text<&N::m_sText>(cls, kFields[1].m_pSetter, kFields[1].m_pGetter);
        F::text<&N::m_sDetail>(cls, kFields[2].m_pSetter, kFields[2].m_pGetter);
        F::text<&N::m_sBackgroundDefaultImage>(cls, kFields[3].m_pSetter, kFields[3].m_pGetter);
        F::text<&N::m_sBackgroundImage>(cls, kFields[4].m_pSetter, kFields[4].m_pGetter);
        F::text<&N::m_sIconDefaultImage>(cls, kFields[5].m_pSetter, kFields[5].m_pGetter);
        F::text<&N::m_sIconImage>(cls, kFields[6].m_pSetter, kFields[6].m_pGetter);
        F::text<&N::m_sStatusDefaultImage>(cls, kFields[7].m_pSetter, kFields[7].m_pGetter);
        F::text<&N::m_sStatusImage>(cls, kFields[8].m_pSetter, kFields[8].m_pGetter);
        F::text<&N::m_sScore>(cls, kFields[9].m_pSetter, kFields[9].m_pGetter);
        F::text<&N::m_sInputTab>(cls, kFields[10].m_pSetter, kFields[10].m_pGetter);
        F::text<&N::m_sInputControllerName>(cls, kFields[11].m_pSetter, kFields[11].m_pGetter);
    });
}

// The map is built by the first call, and later calls return that same object, so a change to it
// would show in all notices.
const VRResourceDataMap& VRServerNotification::getDataMap() const
{
    static const VRResourceDataMap* s_pMap = [] {
        auto* map = new VRResourceDataMap;  // built once, kept for the life of the program
        // This reference is not given back here, so callers that take and drop their own can't
        // bring the count to zero.
        map->AddRef();
        for (const TextField& field : kFields)
            map->addField(field.m_pElement, field.m_pSetter, field.m_pGetter);
        return map;
    }();
    return *s_pMap;
}

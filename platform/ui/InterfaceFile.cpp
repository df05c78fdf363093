// Interface files.
#include "ui/InterfaceFile.h"

#include "device/DeviceInfo.h"
#include "objects/ClassRegistry.h"
#include "ui/ActionSheet.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Properties.h"
#include "ui/ScrollView.h"
#include "ui/StatusBar.h"
#include "ui/Switch.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/Keyboard.h"
#include "ui/Window.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace platform::ui {

void registerToolkitClasses()
{
    View::staticClass();
    Window::staticClass();
    Control::staticClass();
    Label::staticClass();
    Button::staticClass();
    ImageView::staticClass();
    Switch::staticClass();
    AlertView::staticClass();
    ButtonPanel::staticClass();
    ActionSheet::staticClass();
    StatusBar::staticClass();
    ScrollView::staticClass();
    TableView::staticClass();
    TableViewCell::staticClass();
    ViewController::staticClass();
    NavigationController::staticClass();
    TabBarController::staticClass();
    NavigationBar::staticClass();
    NavigationItem::staticClass();
    BarButtonItem::staticClass();
    TabBar::staticClass();
    TabBarItem::staticClass();
    TextField::staticClass();
    TextView::staticClass();
    Keyboard::staticClass();
    ActivityIndicator::staticClass();
    Font::staticClass();
    Image::staticClass();
    BoxedValue::staticClass();
    Touch::staticClass();
}

namespace {

struct Entry {
    int nIndent = 0;
    int nLine = 0;
    std::string sClass;
    std::vector<std::pair<std::string, std::string>> properties;
};

bool parseLine(const std::string& line, int nLine, Entry& entry, std::string& error)
{
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    entry.nIndent = static_cast<int>(i);
    entry.nLine = nLine;
    const size_t classStart = i;
    while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
        ++i;
    entry.sClass = line.substr(classStart, i - classStart);
    if (entry.sClass.empty()) {
        error = "expected a class name";
        return false;
    }
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            return true;
        const size_t keyStart = i;
        while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
            ++i;
        const std::string key = line.substr(keyStart, i - keyStart);
        if (key.empty() || i >= line.size() || line[i] != '=') {
            error = "expected key=value";
            return false;
        }
        ++i;
        std::string value;
        if (i < line.size() && line[i] == '"') {
            ++i;
            bool bClosed = false;
            while (i < line.size()) {
                const char ch = line[i++];
                if (ch == '"') {
                    bClosed = true;
                    break;
                }
                if (ch == '\\' && i < line.size()) {
                    const char next = line[i++];
                    value.push_back(next == 'n' ? '\n' : next);
                } else {
                    value.push_back(ch);
                }
            }
            if (!bClosed) {
                error = "unterminated quoted value of " + key;
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                value.push_back(line[i++]);
        }
        entry.properties.emplace_back(key, value);
    }
}

std::string setterName(const std::string& key)
{
    std::string name = "set" + key + ":";
    name[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[3])));
    return name;
}

bool fail(std::string* pError, int nLine, const std::string& message)
{
    if (pError != nullptr)
        *pError = "line " + std::to_string(nLine) + ": " + message;
    return false;
}

} // namespace

std::vector<Ref<Object>> InterfaceFile::parse(const std::string& text, Object* owner, std::string* pError)
{
    registerToolkitClasses();
    std::vector<Entry> entries;
    {
        std::istringstream in(text);
        std::string line;
        int nLine = 0;
        while (std::getline(in, line)) {
            ++nLine;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t first = line.find_first_not_of(' ');
            if (first == std::string::npos || line[first] == '#')
                continue;
            if (line.find('\t') != std::string::npos && line.find('\t') < first) {
                fail(pError, nLine, "indent with spaces, not tabs");
                return {};
            }
            Entry entry;
            std::string error;
            if (!parseLine(line, nLine, entry, error)) {
                fail(pError, nLine, error);
                return {};
            }
            entries.push_back(std::move(entry));
        }
    }

    std::vector<Ref<Object>> top;
    std::vector<Ref<Object>> all;
    std::vector<std::pair<int, View*>> stack;  // open parents: indent, view
    for (const Entry& entry : entries) {
        const ClassInfo* cls = ClassRegistry::instance().find(entry.sClass);
        if (cls == nullptr || !cls->canCreate()) {
            fail(pError, entry.nLine, "no class " + entry.sClass + " to make");
            return {};
        }
        Ref<Object> object = cls->create();
        auto* view = dynamic_cast<View*>(object.get());
        if (view != nullptr)
            view->applyInterfaceDefaults();
        while (!stack.empty() && stack.back().first >= entry.nIndent)
            stack.pop_back();
        if (!stack.empty()) {
            if (view == nullptr) {
                fail(pError, entry.nLine, entry.sClass + " is not a view and cannot be a subview");
                return {};
            }
            stack.back().second->addSubview(view);
        } else {
            top.push_back(object);
        }
        std::string action;
        unsigned events = TouchUpInside;
        for (const auto& [key, value] : entry.properties) {
            Ref<String> boxed = String::make(value);
            if (key == "id")
                continue;
            if (key == "outlet") {
                if (owner != nullptr && !value.empty())
                    owner->perform(setterName(value), object.get());
                continue;
            }
            if (key == "action") {
                action = value;
                continue;
            }
            if (key == "events") {
                static const std::pair<std::string_view, unsigned> s_events[] = {
                    {"touchDown", TouchDown},         {"touchDownRepeat", TouchDownRepeat},
                    {"touchDragInside", TouchDragInside}, {"touchDragOutside", TouchDragOutside},
                    {"touchDragEnter", TouchDragEnter}, {"touchDragExit", TouchDragExit},
                    {"touchUpInside", TouchUpInside},   {"touchUpOutside", TouchUpOutside},
                    {"touchCancel", TouchCancel},       {"valueChanged", ValueChanged},
                    {"editingDidBegin", EditingDidBegin}, {"editingChanged", EditingChanged},
                    {"editingDidEnd", EditingDidEnd},   {"editingDidEndOnExit", EditingDidEndOnExit},
                };
                events = 0;
                std::string_view rest = value;
                while (!rest.empty()) {
                    const size_t bar = rest.find('|');
                    const std::string_view name = rest.substr(0, bar);
                    bool bFound = false;
                    for (auto [eventName, bit] : s_events)
                        if (name == eventName) {
                            events |= bit;
                            bFound = true;
                        }
                    if (!bFound) {
                        fail(pError, entry.nLine, "unknown event " + std::string(name));
                        return {};
                    }
                    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
                }
                continue;
            }
            const Selector setter = Selector::named(setterName(key));
            if (!object->respondsTo(setter)) {
                fail(pError, entry.nLine, entry.sClass + " has no property " + key);
                return {};
            }
            object->perform(setter, boxed.get());
        }
        if (!action.empty()) {
            auto* control = dynamic_cast<Control*>(object.get());
            if (control == nullptr) {
                fail(pError, entry.nLine, entry.sClass + " is not a control and sends no action");
                return {};
            }
            control->addTarget(owner, Selector::named(action), events);
        }
        if (view != nullptr)
            stack.emplace_back(entry.nIndent, view);
        all.push_back(object);
    }
    const Selector awake = Selector::named("awakeFromNib");
    for (const Ref<Object>& object : all) {
        if (auto* view = dynamic_cast<View*>(object.get()))
            view->awakeFromNib();
        else if (object->respondsTo(awake))
            object->perform(awake);
    }
    return top;
}

std::vector<Ref<Object>> InterfaceFile::load(const std::string& path, Object* owner, std::string* pError)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (pError != nullptr)
            *pError = "cannot read " + path;
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto objects = parse(text.str(), owner, &error);
    if (objects.empty() && pError != nullptr)
        *pError = path + ": " + error;
    return objects;
}

std::vector<Ref<Object>> InterfaceFile::loadNamed(const std::string& name, Object* owner, std::string* pError)
{
    const std::string path = DeviceInfo::current().pathForResource(name, "nib");
    if (path.empty())
        return {};
    return load(path, owner, pError);
}

} // namespace platform::ui

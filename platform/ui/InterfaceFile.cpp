// Interface files.
#include "ui/InterfaceFile.h"

#include "device/DeviceInfo.h"
#include "files/WholeFile.h"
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
#include "ui/SearchBar.h"
#include "ui/StatusBar.h"
#include "ui/Switch.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewController.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/Keyboard.h"
#include "ui/Window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

namespace platform::ui {

// read() finds classes by name in the registry, so each must have run its staticClass() first. A
// class not listed here has to register itself, as ImagePickerController does with a static
// constant, or a file naming it fails with "no class ... to make".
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
    TableViewController::staticClass();
    NavigationController::staticClass();
    TabBarController::staticClass();
    NavigationBar::staticClass();
    NavigationItem::staticClass();
    BarButtonItem::staticClass();
    TabBar::staticClass();
    TabBarItem::staticClass();
    TextField::staticClass();
    SearchBar::staticClass();
    TextView::staticClass();
    Keyboard::staticClass();
    ActivityIndicator::staticClass();
    Font::staticClass();
    Image::staticClass();
    BoxedValue::staticClass();
    Touch::staticClass();
}

namespace {

// One key=value of a line. The value is stored without its quotes, escapes or leading @, and the
// columns count from 1 for use in error messages.
struct Token {
    std::string sKey;
    std::string sValue;
    int nKeyColumn = 0;
    int nValueColumn = 0;
    bool bReference = false;  // a bare @name
};

// One object line of the file. nIndent, the number of leading spaces, decides which view becomes
// its parent.
struct Entry {
    int nIndent = 0;
    int nLine = 0;
    int nColumn = 0;  // of the class name
    std::string sClass;
    std::vector<Token> tokens;
};

using Error = InterfaceFile::Error;

bool isNameChar(char ch)
{
    // The cast matters: isalnum() is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
}

// Reads one line: spaces, a class name, then key=value pairs parted by spaces or tabs, as in Label
// text="a b" tag=3. A value is quoted, bare, or a bare @name. On false, error holds the place and
// reason, and entry is only partly filled.
bool parseLine(const std::string& line, int nLine, Entry& entry, Error& error)
{
    // Takes an index from 0 and reports a column from 1.
    auto fail = [&](size_t column, std::string reason) {
        error = {nLine, static_cast<int>(column) + 1, std::move(reason)};
        return false;
    };
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    entry.nIndent = static_cast<int>(i);
    entry.nLine = nLine;
    entry.nColumn = static_cast<int>(i) + 1;
    const size_t classStart = i;
    while (i < line.size() && isNameChar(line[i]))
        ++i;
    entry.sClass = line.substr(classStart, i - classStart);
    if (entry.sClass.empty())
        return fail(classStart, "expected a class name");
    if (i < line.size() && line[i] != ' ' && line[i] != '\t')
        return fail(i, "expected a space after the class name");
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            return true;
        Token token;
        token.nKeyColumn = static_cast<int>(i) + 1;
        const size_t keyStart = i;
        while (i < line.size() && isNameChar(line[i]))
            ++i;
        token.sKey = line.substr(keyStart, i - keyStart);
        // The error points at the start of a missing key, or just past a key that lacks its equals
        // sign.
        if (token.sKey.empty() || i >= line.size() || line[i] != '=')
            return fail(token.sKey.empty() ? keyStart : i, "expected key=value");
        ++i;
        token.nValueColumn = static_cast<int>(i) + 1;
        if (i < line.size() && line[i] == '"') {
            const size_t quote = i++;
            bool bClosed = false;
            while (i < line.size()) {
                const char ch = line[i++];
                if (ch == '"') {
                    bClosed = true;
                    break;
                }
                if (ch == '\\') {
                    // A backslash as the last character leaves bClosed false, so it is reported as
                    // an unterminated value.
                    if (i >= line.size())
                        break;
                    const char next = line[i++];
                    // Both the backslash and the character after it are consumed by now, so i - 2
                    // is the backslash.
                    if (next != 'n' && next != '"' && next != '\\')
                        return fail(i - 2, "unknown escape \\" + std::string(1, next));
                    token.sValue.push_back(next == 'n' ? '\n' : next);
                } else {
                    token.sValue.push_back(ch);
                }
            }
            if (!bClosed)
                return fail(quote, "unterminated quoted value of " + token.sKey);
            // Without this check, a="x"b=1 would pass as two pairs.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t')
                return fail(i, "expected a space after the quoted value");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                if (line[i] == '"')
                    return fail(i, "a quote inside a bare value");
                token.sValue.push_back(line[i++]);
            }
            // Only bare values are looked at here, so a quoted "@name" stays ordinary text.
            if (!token.sValue.empty() && token.sValue[0] == '@') {
                token.bReference = true;
                token.sValue.erase(0, 1);
                bool bName = !token.sValue.empty();
                for (char ch : token.sValue)
                    bName = bName && isNameChar(ch);
                // nValueColumn counts from 1 and fail() adds 1 again, hence the subtraction. The
                // error points at the @.
                if (!bName)
                    return fail(static_cast<size_t>(token.nValueColumn - 1), "expected an object name after @");
            }
        }
        entry.tokens.push_back(std::move(token));
    }
}

// Turns a property key into its setter's selector name: image becomes setImage:. Index 3 is the
// key's first letter, just after "set". Outlet names go through here too.
std::string setterName(const std::string& key)
{
    std::string name = "set" + key + ":";
    name[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[3])));
    return name;
}

// Combines names joined by | into one mask, so touchDown|valueChanged sets both bits. An empty
// name matches nothing, so an empty value or a trailing | returns false; events may then hold the
// bits found so far.
bool parseEvents(const std::string& value, unsigned& events)
{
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
    while (true) {
        const size_t bar = rest.find('|');
        // With no bar left, find() gave npos and substr() takes the whole rest.
        const std::string_view name = rest.substr(0, bar);
        bool bFound = false;
        for (auto [eventName, bit] : s_events)
            if (name == eventName) {
                events |= bit;
                bFound = true;
            }
        if (!bFound)
            return false;
        if (bar == std::string_view::npos)
            return true;
        rest = rest.substr(bar + 1);
    }
}

// A connection made after every object exists.
struct Connection {
    // OwnerOutlet hands the line's object to a setter of the owner; ObjectOutlet hands the
    // referenced object to a setter of the line's object; Action adds a target to the line's
    // control.
    enum Kind { OwnerOutlet, ObjectOutlet, Action } kind;
    size_t nObject;          // the object of the line
    int nLine;
    int nColumn;
    std::string sName;       // outlet, property or action
    std::string sTarget;     // referenced id ("owner" for the owner)
    // Stays as it is when the line names no events.
    unsigned events = TouchUpInside;
};

} // namespace

std::string InterfaceFile::Error::text() const
{
    return std::to_string(nLine) + ":" + std::to_string(nColumn) + ": " + sReason;
}

// Works in passes: cut the text into entries, make the objects and set their plain properties,
// check the connections, make them, load the controllers' views, then wake everything. References
// can therefore point forward in the file. The owner may be null; its connections are then not
// made, though its outlets are still listed in the nodes.
InterfaceFile::Result InterfaceFile::read(const std::string& text, Object* owner)
{
    registerToolkitClasses();
    Result result;
    // Clears what was built, so a failed read hands out no objects. It moves result away, so each
    // call must be returned at once.
    auto fail = [&](int nLine, int nColumn, std::string reason) {
        result.objects.clear();
        result.nodes.clear();
        result.error = {nLine, nColumn, std::move(reason)};
        return std::move(result);
    };

    std::vector<Entry> entries;
    {
        size_t start = 0;
        int nLine = 0;
        bool bEnded = false;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            const bool bTerminated = end != std::string::npos;
            if (!bTerminated)
                end = text.size();
            std::string line = text.substr(start, end - start);
            // For a last line without a break this passes the end of the text, which stops the
            // loop.
            start = end + 1;
            ++nLine;
            // Applies to blank lines and remarks as well: nothing but the line break may follow
            // end.
            if (bEnded)
                return fail(nLine, 1, "text after end");
            // Accepts files with CR LF line ends.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Must be the exact line: an indented end, or one with a trailing space, is read as a
            // class name.
            if (line == "end") {
                // A missing break is refused even though the word is complete. Column 4 is the
                // place just after it.
                if (!bTerminated)
                    return fail(nLine, 4, "end without its line break");
                bEnded = true;
                continue;
            }
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#')
                continue;
            const size_t tab = line.find('\t');
            // parseLine() counts spaces alone as indentation, so a leading tab can't be measured.
            // Tabs later in the line are allowed.
            if (tab != std::string::npos && tab < first)
                return fail(nLine, static_cast<int>(tab) + 1, "indent with spaces, not tabs");
            // Bytes above 127 pass thanks to the unsigned cast, so UTF-8 text is not refused.
            for (size_t i = 0; i < line.size(); ++i)
                if (static_cast<unsigned char>(line[i]) < 0x20 && line[i] != '\t')
                    return fail(nLine, static_cast<int>(i) + 1, "a control character");
            Entry entry;
            Error error;
            if (!parseLine(line, nLine, entry, error))
                return fail(error.nLine, error.nColumn, error.sReason);
            entries.push_back(std::move(entry));
        }
        if (!bEnded) {
            // The closing line tells a whole file from a cut one.
            const bool bOpenLine = !text.empty() && text.back() != '\n';
            return fail(bOpenLine ? nLine : nLine + 1, 1, "missing end");
        }
    }
    if (entries.empty())
        return fail(1, 1, "no objects");

    std::vector<Ref<Object>> all;
    std::map<std::string, size_t> ids;
    std::vector<Connection> connections;
    // Indents grow strictly from bottom to top. The view pointers are borrowed; the references in
    // all keep the objects alive.
    std::vector<std::pair<int, View*>> stack;  // open parents: indent, view
    std::vector<int> depths;
    const Selector initialiser = Selector::named("initFromInterfaceFile");
    for (const Entry& entry : entries) {
        const ClassInfo* cls = ClassRegistry::instance().find(entry.sClass);
        if (cls == nullptr || !cls->canCreate())
            return fail(entry.nLine, entry.nColumn, "no class " + entry.sClass + " to make");
        Ref<Object> object = cls->create();
        auto* view = dynamic_cast<View*>(object.get());
        // Defaults come before the line's properties, so that values in the file win over them.
        if (view != nullptr)
            view->applyInterfaceDefaults();
        else if (object->respondsTo(initialiser))
            object->perform(initialiser);
        // Closes siblings and deeper views, leaving the nearest less indented view as parent. With
        // indents 0, 2, 4, 2 the last line drops the 4 and the first 2 and goes under the 0. The
        // step can be any number of spaces.
        while (!stack.empty() && stack.back().first >= entry.nIndent)
            stack.pop_back();
        if (!stack.empty()) {
            if (view == nullptr)
                return fail(entry.nLine, entry.nColumn, entry.sClass + " is not a view and cannot be a subview");
            stack.back().second->addSubview(view);
        } else {
            if (entry.nIndent > 0 && all.empty())
                return fail(entry.nLine, 1, "the first object is indented");
            result.objects.push_back(object);
        }
        const size_t nObject = all.size();
        // Taken before the object itself is pushed, so a top-level object has depth 0.
        depths.push_back(static_cast<int>(stack.size()));
        // These three may come in any order on the line, so they are only noted here and judged
        // together after the loop.
        const Token* action = nullptr;
        const Token* target = nullptr;
        const Token* events = nullptr;
        for (const Token& token : entry.tokens) {
            const std::string& key = token.sKey;
            auto expectWord = [&]() { return !token.bReference; };
            // owner is reserved, because a reference @owner means the object passed to read().
            if (key == "id") {
                if (token.bReference || token.sValue.empty() || token.sValue == "owner")
                    return fail(entry.nLine, token.nValueColumn, "an id is a plain name other than owner");
                // emplace() leaves the first entry in place and returns false when the id is
                // taken.
                if (!ids.emplace(token.sValue, nObject).second)
                    return fail(entry.nLine, token.nValueColumn, "a second object with id " + token.sValue);
                continue;
            }
            if (key == "outlet") {
                if (!expectWord() || token.sValue.empty())
                    return fail(entry.nLine, token.nValueColumn, "an outlet is a plain name");
                connections.push_back({Connection::OwnerOutlet, nObject, entry.nLine, token.nValueColumn, token.sValue, "owner"});
                continue;
            }
            if (key == "action") {
                if (!expectWord() || token.sValue.empty())
                    return fail(entry.nLine, token.nValueColumn, "an action is a plain selector");
                action = &token;
                continue;
            }
            if (key == "target") {
                if (!token.bReference)
                    return fail(entry.nLine, token.nValueColumn, "a target is a reference (@name)");
                target = &token;
                continue;
            }
            if (key == "events") {
                events = &token;
                continue;
            }
            // Any other key is a property and needs a matching setter. This also covers keys with
            // a reference value, which is why the later check of connections does not look at
            // ObjectOutlet setters.
            const Selector setter = Selector::named(setterName(key));
            if (!object->respondsTo(setter))
                return fail(entry.nLine, token.nKeyColumn, entry.sClass + " has no property " + key);
            // Put off until all objects exist, as the id may belong to a later line.
            if (token.bReference) {
                connections.push_back({Connection::ObjectOutlet, nObject, entry.nLine, token.nValueColumn, key, token.sValue});
                continue;
            }
            // The value goes to the setter as a boxed string whatever the property's type.
            // failures is set up before the call so that its count shows whether the text was
            // refused.
            PropertyFailures failures;
            Ref<String> boxed = String::make(token.sValue);
            object->perform(setter, boxed.get());
            if (failures.count() > 0)
                return fail(entry.nLine, token.nValueColumn, "the value \"" + token.sValue + "\" does not suit " + key);
        }
        // When both are present without an action, the error names the target.
        if ((target != nullptr || events != nullptr) && action == nullptr) {
            const Token* lone = target != nullptr ? target : events;
            return fail(entry.nLine, lone->nKeyColumn, lone->sKey + " without an action");
        }
        if (action != nullptr) {
            // Later the source of an Action is cast to Control without a check, and this test is
            // what makes that cast valid.
            if (dynamic_cast<Control*>(object.get()) == nullptr)
                return fail(entry.nLine, action->nKeyColumn, entry.sClass + " is not a control and sends no action");
            // An action without a target goes to the owner.
            Connection c{Connection::Action, nObject, entry.nLine, action->nValueColumn, action->sValue,
                         target != nullptr ? target->sValue : "owner"};
            if (events != nullptr && !parseEvents(events->sValue, c.events))
                return fail(entry.nLine, events->nValueColumn, "unknown event in " + events->sValue);
            connections.push_back(std::move(c));
        }
        // Only views are pushed, so only they can become parents.
        if (view != nullptr)
            stack.emplace_back(entry.nIndent, view);
        // Each object lands at the index nObject taken above. ids, depths, connections and nodes
        // all rely on that shared index.
        all.push_back(object);
    }

    // Every reference must name an object, and every receiver must have the outlet or action,
    // before anything is connected.
    auto resolve = [&](const std::string& name) -> Object* {
        // Gives null for the owner when there is none, so callers must test the result; unknown
        // ids have been refused before connecting starts.
        if (name == "owner")
            return owner;
        auto it = ids.find(name);
        return it != ids.end() ? all[it->second].get() : nullptr;
    };
    for (const Connection& c : connections) {
        if (c.sTarget != "owner" && ids.find(c.sTarget) == ids.end())
            return fail(c.nLine, c.nColumn, "no object with id " + c.sTarget);
        // Without an owner there is nothing to ask, so an outlet name is accepted as it stands.
        // The same holds for actions aimed at the owner.
        if (c.kind == Connection::OwnerOutlet && owner != nullptr && !owner->respondsTo(Selector::named(setterName(c.sName))))
            return fail(c.nLine, c.nColumn, "the owner " + owner->classInfo().name() + " has no outlet " + c.sName);
        if (c.kind == Connection::Action) {
            Object* target = resolve(c.sTarget);
            if (target != nullptr && !target->respondsTo(Selector::named(c.sName)))
                return fail(c.nLine, c.nColumn, target->classInfo().name() + " has no action " + c.sName);
        }
    }

    // Nodes are built in the order of all, because the connecting loop below finds them by object
    // index.
    result.nodes.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        Node node;
        node.nDepth = depths[i];
        node.sClass = all[i]->classInfo().name();
        if (auto* view = dynamic_cast<View*>(all[i].get()))
            node.nTag = view->tag();
        node.object = all[i];
        result.nodes.push_back(std::move(node));
    }
    for (const Connection& c : connections) {
        Object* source = all[c.nObject].get();
        Object* target = resolve(c.sTarget);
        switch (c.kind) {
        case Connection::OwnerOutlet:
            // Recorded even without an owner, so the nodes describe the file's outlets either way.
            result.nodes[c.nObject].outlets.push_back(c.sName);
            if (owner != nullptr)
                owner->perform(setterName(c.sName), source);
            break;
        case Connection::ObjectOutlet:
            // The name is listed on the object being pointed at, not on the one holding the
            // outlet, just as owner outlets are listed on the object handed over.
            if (c.sTarget != "owner")
                result.nodes[ids[c.sTarget]].outlets.push_back(c.sName);
            if (target != nullptr)
                source->perform(setterName(c.sName), target);
            break;
        case Connection::Action:
            if (target != nullptr)
                static_cast<Control*>(source)->addTarget(target, Selector::named(c.sName), c.events);
            break;
        }
    }
    // A controller that the file gave its view has that view loaded now, with every outlet
    // connected: its viewDidLoad runs (once) before any object of the file is woken.
    for (const Ref<Object>& object : all) {
        auto* controller = dynamic_cast<ViewController*>(object.get());
        // A controller whose view isn't loaded is passed over before view() is asked for.
        if (controller == nullptr || !controller->isViewLoaded())
            continue;
        const Object* view = controller->view();
        // Only a view made by this read counts; one the controller got from elsewhere is not
        // reported as loaded from the file.
        if (std::any_of(all.begin(), all.end(), [view](const Ref<Object>& made) { return made.get() == view; }))
            controller->viewLoadedFromInterfaceFile();
    }
    // Waking comes last, so awakeFromNib can use any outlet or action of the file. It runs in file
    // order, parents before their subviews. Views are called directly, other objects only if they
    // respond to the selector.
    const Selector awake = Selector::named("awakeFromNib");
    for (const Ref<Object>& object : all) {
        if (auto* view = dynamic_cast<View*>(object.get()))
            view->awakeFromNib();
        else if (object->respondsTo(awake))
            object->perform(awake);
    }
    return result;
}

// On failure the list is empty and *pError gets the place and reason, such as 3:7: expected
// key=value. On success *pError is left untouched.
std::vector<Ref<Object>> InterfaceFile::parse(const std::string& text, Object* owner, std::string* pError)
{
    Result result = read(text, owner);
    if (!result.ok() && pError != nullptr)
        *pError = result.error.text();
    return std::move(result.objects);
}

bool InterfaceFile::readFile(const std::string& path, std::string& text, std::string* pError)
{
    return WholeFile::readRegular(path, text, pError, MAX_FILE_SIZE);
}

std::vector<Ref<Object>> InterfaceFile::load(const std::string& path, Object* owner, std::string* pError)
{
    std::string text;
    if (!readFile(path, text, pError))
        return {};
    std::string error;
    auto objects = parse(text, owner, &error);
    // An empty list can stand for failure, because read() refuses a file without objects and the
    // first object is always a top-level one. The path goes in front, giving path:line:column:
    // reason.
    if (objects.empty() && pError != nullptr)
        *pError = path + ":" + error;
    return objects;
}

std::vector<Ref<Object>> InterfaceFile::loadNamed(const std::string& name, Object* owner, std::string* pError)
{
    const std::string path = DeviceInfo::current().pathForResource(name, "nib");
    // A name with no resource returns an empty list without a log line and without setting
    // *pError, unlike a file that fails to load.
    if (path.empty())
        return {};
    std::string error;
    // Loads into a local string so that the reason is printed to stderr even when the caller
    // passed no pError.
    auto objects = load(path, owner, &error);
    if (objects.empty()) {
        std::fprintf(stderr, "ui: %s\n", error.c_str());
        if (pError != nullptr)
            *pError = error;
    }
    return objects;
}

} // namespace platform::ui

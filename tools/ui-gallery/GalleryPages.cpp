// The pages of ui-gallery.
#include "GalleryPages.h"

#include "ui/ActionSheet.h"
#include "ui/ActivityIndicator.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/GraphicsContext.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace gallery {

using namespace platform;
using namespace platform::ui;

namespace {

// A rounded panel with a two-stop gradient, drawn by itself.
class GradientPanel : public View {
public:
    bool drawsContent() const override { return true; }
    void drawRect(GraphicsContext& c, const Rect& r) override
    {
        c.beginPath();
        c.addRoundedRect(r, 10);
        // The clip must be set before the gradient, which has no shape of its own and would
        // otherwise also paint the corners outside the rounded path.
        c.clipToPath();
        c.drawLinearGradient({0, r.minY()}, Colour::rgb255(120, 170, 230), {0, r.maxY()}, Colour::rgb255(30, 70, 140));
    }
};

// Gives a label with no backdrop of its own: the clear colour and the non-opaque flag go together
// so that whatever lies behind shows through. Callers often pass the result straight to addSubview
// as a temporary, so the parent view's reference is what keeps it alive.
Ref<Label> label(const Rect& frame, const std::string& text, double size = 15, bool bBold = false)
{
    auto l = View::make<Label>(frame);
    l->setText(text);
    l->setFont(bBold ? Font::boldSystemFont(size) : Font::systemFont(size));
    l->setBackgroundColour(Colour::clear());
    l->setOpaque(false);
    return l;
}

// A page's backdrop: a translucent sheet over the game with a title.
Ref<View> sheet(Window& window, const std::string& title)
{
    const Rect b = window.bounds();
    auto page = View::make(b.insetBy(10, 10));
    page->setBackgroundColour(Colour::grey(0.92, 0.94));
    page->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    page->addSubview(label({10, 6, page->bounds().size.width - 20, 24}, title, 18, true).get());
    // The page joins the window before the caller adds anything, so a page builder's views are in
    // the window as soon as they are added to the sheet. textPage needs this when it asks for the
    // focus.
    window.addSubview(page.get());
    return page;
}

// A picture made in code: a framed tile with four-point caps, for the stretch demonstration.
Ref<Image> framePicture()
{
    std::vector<uint8_t> rgba(12 * 12 * 4);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            uint8_t* p = &rgba[(y * 12 + x) * 4];
            const bool bEdge = x < 2 || y < 2 || x > 9 || y > 9;
            p[0] = bEdge ? 200 : 250;
            p[1] = bEdge ? 120 : 230;
            p[2] = bEdge ? 40 : 190;
            p[3] = 255;
        }
    // Caps of 5 cover the 2-pixel rim with room to spare, so only plain inner pixels are stretched
    // and the rim keeps its thickness.
    return Image::fromRgba(12, 12, rgba.data())->stretchable(5, 5);
}

void viewsPage(Window& window)
{
    Ref<View> page = sheet(window, "Views");
    auto panel = View::make<GradientPanel>({10, 40, 140, 90});
    page->addSubview(panel.get());
    auto inner = View::make({20, 20, 60, 40});
    inner->setBackgroundColour({1, 1, 1, 0.5});
    panel->addSubview(inner.get());
    auto turned = View::make({170, 50, 70, 70});
    turned->setBackgroundColour(Colour::rgb255(220, 90, 60));
    turned->setTransform(AffineTransform::rotation(std::numbers::pi / 8));
    page->addSubview(turned.get());
    auto clip = View::make({260, 40, 80, 80});
    clip->setBackgroundColour(Colour::rgb255(60, 140, 80));
    clip->setClipsToBounds(true);
    // At (40, 40) in an 80 x 80 parent this square reaches to 120 on both axes; the parent's
    // clipping leaves only its upper left 40 x 40 quarter.
    auto stick = View::make({40, 40, 80, 80});
    stick->setBackgroundColour(Colour::rgb255(250, 210, 60));
    clip->addSubview(stick.get());
    page->addSubview(clip.get());
    auto framed = View::make<ImageView>({10, 145, 200, 60});
    framed->setImage(framePicture());
    page->addSubview(framed.get());
    page->addSubview(label({20, 160, 180, 30}, "Stretched with caps", 14).get());
    auto fade = View::make({230, 145, 110, 60});
    fade->setBackgroundColour(Colour::black());
    fade->setAlpha(0.4);
    page->addSubview(fade.get());
}

// Builds the page of buttons, switches and spinners, which alertPage and sheetPage also use as
// their background. The handlers keep raw pointers to labels of the same page, so a label must not
// go while its control can still fire.
void controlsPage(Window& window)
{
    Ref<View> page = sheet(window, "Controls");
    auto rounded = Button::withType(ButtonType::RoundedRect);
    rounded->setFrame({10, 40, 130, 37});
    rounded->setTitle("Rounded", StateNormal);
    page->addSubview(rounded.get());
    auto custom = View::make<Button>({150, 40, 130, 37});
    custom->setBackgroundColour(Colour::rgb255(40, 120, 60));
    custom->setTitle("Custom", StateNormal);
    custom->setTitle("Pressed", StateHighlighted);
    custom->setTitleShadowColour(Colour::black().withAlpha(0.5), StateNormal);
    custom->setTitleShadowOffset({0, -1});
    page->addSubview(custom.get());
    auto counter = label({290, 45, 150, 24}, "Taps: 0", 15);
    page->addSubview(counter.get());
    // The handlers run after this function has returned, so the count lives on the heap and each
    // handler holds a share of it. Both buttons add to the same number: one tap on each gives
    // "Taps: 2".
    auto taps = std::make_shared<int>(0);
    Label* counterLabel = counter.get();
    for (Button* b : {rounded.get(), custom.get()})
        b->addHandler([taps, counterLabel](Control&, ControlEvent) { counterLabel->setText("Taps: " + std::to_string(++*taps)); },
                      TouchUpInside);
    auto on = View::make<Switch>({10, 95, 0, 0});
    on->setOn(true);
    page->addSubview(on.get());
    auto off = View::make<Switch>({120, 95, 0, 0});
    page->addSubview(off.get());
    // The text is written by hand to match the switch's initial state, since the handler below
    // runs only on a change of value.
    auto state = label({230, 97, 200, 24}, "Switch: off", 15);
    page->addSubview(state.get());
    Label* stateLabel = state.get();
    off->addHandler([stateLabel](Control& c, ControlEvent) {
        stateLabel->setText(std::string("Switch: ") + (static_cast<Switch&>(c).isOn() ? "on" : "off"));
    }, ValueChanged);
    int x = 20;
    for (ActivityIndicatorStyle style : {ActivityIndicatorStyle::Gray, ActivityIndicatorStyle::White,
                                         ActivityIndicatorStyle::WhiteLarge}) {
        auto holder = View::make({static_cast<double>(x), 140, 50, 50});
        // White spinners would hardly show on the pale sheet, so they get a dark holder; the grey
        // one sits on the sheet itself.
        holder->setBackgroundColour(style == ActivityIndicatorStyle::Gray ? Colour::clear() : Colour::grey(0.3));
        auto spinner = ActivityIndicator::withStyle(style);
        spinner->setCenter({25, 25});
        spinner->startAnimating();
        holder->addSubview(spinner.get());
        page->addSubview(holder.get());
        x += 60;
    }
    auto note = label({200, 140, 240, 60}, "Labels wrap by word, truncate at the tail, or clip.", 13);
    note->setNumberOfLines(0);
    note->setLineBreakMode(LineBreakMode::WordWrap);
    page->addSubview(note.get());
}

void textPage(Window& window)
{
    Ref<View> page = sheet(window, "Sign in");
    page->addSubview(label({10, 40, 90, 31}, "Name", 15, true).get());
    page->addSubview(label({10, 80, 90, 31}, "Password", 15, true).get());
    auto name = View::make<TextField>({100, 40, 220, 31});
    name->setBorderStyle(BorderStyle::RoundedRect);
    name->setPlaceholder("Your name");
    name->setFont(Font::systemFont(15));
    page->addSubview(name.get());
    auto password = View::make<TextField>({100, 80, 220, 31});
    password->setBorderStyle(BorderStyle::RoundedRect);
    password->setPlaceholder("Password");
    password->setSecureTextEntry(true);
    password->setFont(Font::systemFont(15));
    page->addSubview(password.get());
    auto note = View::make<TextView>({330, 40, 120, 71});
    note->setFont(Font::systemFont(13));
    note->setText("A note over\nseveral lines.");
    note->setAutoresizingMask(FlexibleLeftMargin);
    page->addSubview(note.get());
    // Return in the name field moves on to the password. The handler borrows the password field by
    // raw pointer, which works because both fields live in the same page.
    TextField* next = password.get();
    name->addHandler([next](Control&, ControlEvent) { next->becomeFirstResponder(); }, EditingDidEndOnExit);
    name->becomeFirstResponder();
}

// The controls are built first so that the alert, shown last, comes up over a filled page rather
// than over the bare game frame.
void alertPage(Window& window)
{
    controlsPage(window);
    auto alert = AlertView::make("Connection lost", "The server did not answer. Try again in a moment.", nullptr,
                                 "Cancel", {"Retry"});
    alert->show(window);
}

void sheetPage(Window& window)
{
    controlsPage(window);
    auto sheet = ActionSheet::make("What should happen to this game?", nullptr, "Cancel", "Delete", {"Share"});
    sheet->showInView(window);
}

// The controllers of the page shown (the views borrow them).
std::vector<Ref<Object>>& held()
{
    // A local static is destroyed only after main's own variables, the window among them. That is
    // too late for the controllers, so releasePages empties the vector earlier.
    static std::vector<Ref<Object>> s_held;
    return s_held;
}

// A small square picture in a section's colour, for the table's rows.
Ref<Image> sectionPicture(int section)
{
    static std::vector<Ref<Image>> s_pictures;
    // All 26 pictures are made on the first call and kept; later calls only look one up, so
    // scrolling builds no new pixels.
    if (s_pictures.empty()) {
        for (int s = 0; s < 26; ++s) {
            std::vector<uint8_t> rgba(29 * 29 * 4);
            const double hue = s / 26.0 * 2 * std::numbers::pi;
            for (int y = 0; y < 29; ++y)
                for (int x = 0; x < 29; ++x) {
                    uint8_t* p = &rgba[(y * 29 + x) * 4];
                    const bool bRim = x < 2 || y < 2 || x > 26 || y > 26;
                    // The rim has one dark shade; inside, the shade falls with y from about 0.84
                    // in row 2 to 0.67 in row 26, as if lit from above.
                    const double shade = bRim ? 0.55 : 0.85 - 0.2 * y / 29.0;
                    // The factor in brackets runs from 0.2 to 1.0 and shade stays below 0.85, so
                    // the product fits a byte. Shifts of 2.1 set the three channels about a third
                    // of a circle apart: at hue 0 red has factor 1.0, green and blue about 0.4,
                    // which makes a red tile.
                    p[0] = static_cast<uint8_t>(255 * shade * (0.6 + 0.4 * std::cos(hue)));
                    p[1] = static_cast<uint8_t>(255 * shade * (0.6 + 0.4 * std::cos(hue - 2.1)));
                    p[2] = static_cast<uint8_t>(255 * shade * (0.6 + 0.4 * std::cos(hue + 2.1)));
                    p[3] = 255;
                }
            s_pictures.push_back(Image::fromRgba(29, 29, rgba.data()));
        }
    }
    return s_pictures[static_cast<size_t>(section % 26)];
}

// 1,000 rows in 26 sections titled A to Z, with the index strip: two labels and a picture a row.
class AlphabetPage : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    AlphabetPage() { setTitle("Players"); }
    void loadView() override
    {
        auto table = TableView::make({0, 0, 320, 416}, TableViewStyle::Plain);
        table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        // The table gets plain pointers to this controller, so the controller has to outlive its
        // table; held() sees to that through the navigation controller.
        table->setDataSource(this);
        table->setDelegate(this);
        setView(table.get());
    }
    int numberOfSections(TableView&) override { return 26; }
    // 12 x 39 + 14 x 38 = 468 + 532 = 1,000 rows.
    int numberOfRowsInSection(TableView&, int s) override { return s < 12 ? 39 : 38; }
    Ref<TableViewCell> cellForRow(TableView& table, IndexPath ip) override
    {
        // A cell that has scrolled away is used again if there is one. What is the same for every
        // row is set only when a cell is made; the texts and the picture are set on each call,
        // because a reused cell still carries its former row. The identifier must match the one
        // given to make, or no cell would be found again.
        Ref<TableViewCell> cell = table.dequeueReusableCell("player");
        if (!cell) {
            cell = TableViewCell::make(TableViewCellStyle::Subtitle, "player");
            cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
        }
        const std::string letter(1, static_cast<char>('A' + ip.section));
        cell->textLabel().setText(letter + "-player " + std::to_string(ip.row + 1));
        cell->detailTextLabel()->setText("Section " + letter + ", row " + std::to_string(ip.row + 1));
        cell->imageView().setImage(sectionPicture(ip.section));
        cell->setNeedsLayout();
        return cell;
    }
    std::string titleForHeaderInSection(TableView&, int s) override { return std::string(1, static_cast<char>('A' + s)); }
    std::vector<std::string> sectionIndexTitles(TableView&) override
    {
        std::vector<std::string> titles;
        for (char c = 'A'; c <= 'Z'; ++c)
            titles.emplace_back(1, c);
        return titles;
    }
    void didSelectRow(TableView& table, IndexPath ip) override { table.deselectRow(ip, true); }
};

// A grouped list of a few rows; a tap on one pushes a page of that name.
class MenuPage : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit MenuPage(const std::string& title = "Dashboard", int depth = 0) : m_nDepth(depth) { setTitle(title); }
    void loadView() override
    {
        auto table = TableView::make({0, 0, 320, 416}, TableViewStyle::Grouped);
        table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        table->setDataSource(this);
        table->setDelegate(this);
        setView(table.get());
    }
    int numberOfSections(TableView&) override { return 2; }
    // Must agree with the filled part of NAMES and VALUES in cellForRow: a third row in section 1
    // would read a null pointer, as the initialisers there are shorter.
    int numberOfRowsInSection(TableView&, int s) override { return s == 0 ? 3 : 2; }
    std::string titleForHeaderInSection(TableView&, int s) override { return s == 0 ? "This game" : "You"; }
    Ref<TableViewCell> cellForRow(TableView& table, IndexPath ip) override
    {
        static const char* const NAMES[2][3] = {{"Leaderboards", "Achievements", "Who's playing"}, {"Friends", "Settings"}};
        static const char* const VALUES[2][3] = {{"12", "31 of 40", ""}, {"7", ""}};
        Ref<TableViewCell> cell = table.dequeueReusableCell("menu");
        if (!cell) {
            cell = TableViewCell::make(TableViewCellStyle::Value1, "menu");
            cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
        }
        cell->textLabel().setText(NAMES[ip.section][ip.row]);
        cell->detailTextLabel()->setText(VALUES[ip.section][ip.row]);
        return cell;
    }
    void didSelectRow(TableView& table, IndexPath ip) override
    {
        table.deselectRow(ip, true);
        // Without a navigation controller there is nowhere to push to, so a tap only clears the
        // highlight.
        if (navigationController() == nullptr)
            return;
        // The new page takes its title from the tapped cell, so "Settings" opens a MenuPage called
        // Settings with the same five rows, and tapping can go on from there. The navigation
        // controller's reference keeps the page once next goes out of scope.
        auto next = makeRef<MenuPage>(table.cellForRow(ip)->textLabel().text(), m_nDepth + 1);
        navigationController()->pushViewController(next.get(), true);
    }

private:
    int m_nDepth;
};

// A sign-in form shown modally, with its own navigation bar and a Cancel button.
class SignInPage : public ViewController {
public:
    SignInPage() { setTitle("Sign in"); }
    void loadView() override
    {
        auto page = View::make({0, 0, 320, 416});
        page->setBackgroundColour(Colour::rgb255(197, 204, 212));
        page->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        page->addSubview(label({20, 20, 280, 24}, "Sign in to see your friends' scores.", 15).get());
        auto name = View::make<TextField>({20, 56, 280, 31});
        name->setBorderStyle(BorderStyle::RoundedRect);
        name->setPlaceholder("Name");
        name->setAutoresizingMask(FlexibleWidth);
        page->addSubview(name.get());
        auto go = Button::withType(ButtonType::RoundedRect);
        go->setFrame({20, 100, 120, 37});
        go->setTitle("Sign in", StateNormal);
        page->addSubview(go.get());
        setView(page.get());
    }
};

void tablePage(Window& window)
{
    auto nav = NavigationController::withRoot(makeRef<AlphabetPage>().get());
    // nav is a local reference; without this entry the controller could go when the function
    // returns, while the views still point to it.
    held().push_back(nav);
    nav->showInWindow(window);
}

void navigationPage(Window& window)
{
    auto root = makeRef<MenuPage>();
    auto nav = NavigationController::withRoot(root.get());
    root->navigationItem().setRightBarButtonItem(BarButtonItem::withSystemItem(BarButtonSystemItem::Edit));
    held().push_back(nav);
    nav->showInWindow(window);
}

void tabsPage(Window& window)
{
    auto tabs = makeRef<TabBarController>();
    // Each tab gets a navigation controller of its own, so a page pushed in one tab leaves the
    // stacks of the others alone.
    auto games = NavigationController::withRoot(makeRef<MenuPage>("Games").get());
    games->tabBarItem().setTitle("Games");
    auto players = NavigationController::withRoot(makeRef<AlphabetPage>().get());
    players->tabBarItem().setTitle("Players");
    players->tabBarItem().setBadgeValue("3");
    auto you = NavigationController::withRoot(makeRef<MenuPage>("You").get());
    you->tabBarItem().setTitle("You");
    tabs->setViewControllers({games, players, you});
    held().push_back(tabs);
    tabs->showInWindow(window);
}

void modalPage(Window& window)
{
    auto root = makeRef<MenuPage>();
    auto nav = NavigationController::withRoot(root.get());
    held().push_back(nav);
    nav->showInWindow(window);
    auto form = makeRef<SignInPage>();
    auto formNav = NavigationController::withRoot(form.get());
    formNav->navigationBar().setBarStyle(BarStyle::Black);
    // A plain pointer is enough for the Cancel handler, since held() keeps nav while the page is
    // up. A Ref would let the form's button keep alive the controller that presents the form,
    // which makes a cycle.
    NavigationController* presenter = nav.get();
    form->navigationItem().setLeftBarButtonItem(BarButtonItem::withSystemItem(
        BarButtonSystemItem::Cancel, [presenter](BarButtonItem&) { presenter->dismissModalViewControllerAnimated(true); }));
    nav->presentModalViewController(formNav.get(), true);
}

// A null build marks a name that is listed but has no page; buildPage reports that apart from an
// unknown name.
struct Page {
    const char* name;
    void (*build)(Window&);
};

// The one list of pages: pageNames, and so the usage text, follows its order, and buildPage
// searches it from the top, so a name should occur once.
const Page PAGES[] = {
    {"views", viewsPage},           {"controls", controlsPage}, {"text", textPage},   {"table", tablePage},
    {"navigation", navigationPage}, {"tabs", tabsPage},         {"alert", alertPage}, {"sheet", sheetPage},
    {"modal", modalPage},
};

} // namespace

const std::vector<std::string>& pageNames()
{
    static const std::vector<std::string> s_names = [] {
        std::vector<std::string> names;
        for (const Page& p : PAGES)
            names.emplace_back(p.name);
        return names;
    }();
    return s_names;
}

// Tables have plain pointers to their controllers, so the views should be off the window before
// this is called, as ui-gallery's main does. With nothing held it does nothing.
void releasePages()
{
    held().clear();
}

// Names must match exactly, case included. error is written only when the result is false. The
// page is added to whatever the window already holds, as nothing is cleared first.
bool buildPage(const std::string& name, Window& window, std::string& error)
{
    for (const Page& p : PAGES)
        if (name == p.name) {
            if (p.build == nullptr) {
                error = "the page " + name + " is not built yet";
                return false;
            }
            p.build(window);
            return true;
        }
    error = "no page " + name;
    return false;
}

} // namespace gallery

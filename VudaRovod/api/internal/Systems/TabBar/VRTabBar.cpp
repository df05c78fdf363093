// The social screens' tab bar.
#include "TabBar/VRTabBar.h"

#include "Common/VRLog.h"
#include "objects/ClassDefinition.h"
#include "objects/ClassRegistry.h"
#include "ui/Animation.h"
#include "ui/NavigationController.h"
#include "ui/Properties.h"

#include <algorithm>

using namespace platform;
using namespace platform::ui;

// Keeps a strip of tabs with at most one selected and drives the making, showing and dropping of
// their screens. The index, name and screen-name variants look tabs up and end in showTab,
// disableTab or unloadTabBarItem. showTab is the one place that sets mSelectedTab, which the
// badge-free parts such as stacking, hiding and unloading then read. Delegate calls run foreign
// code that may change the bar, so loops leading to them walk a copy of mItems.
const ClassInfo& VRTabBar::staticClass()
{
    return defineClassOnce<VRTabBar, View>("VRTabBar", [](ClassInfo& cls) {
        // Registered by hand because the argument needs a cross-cast to the delegate interface. An
        // object that doesn't implement VRTabBarDelegate casts to null and so clears the delegate.
        cls.addAction(Selector::named("setDelegate:"), [](Object& self, Object* delegate, Object*) -> Ref<Object> {
            static_cast<VRTabBar&>(self).setDelegate(dynamic_cast<VRTabBarDelegate*>(delegate));
            return nullptr;
        });
        addSetter(cls, "setStyle:", &VRTabBar::setStyle);
        addSetter(cls, "setBackgroundImage:", &VRTabBar::setBackgroundImage);
        addSetter(cls, "setInactiveTextColor:", &VRTabBar::setInactiveTextColor);
        addSetter(cls, "setInactiveShadowColor:", &VRTabBar::setInactiveShadowColor);
        addSetter(cls, "setActiveTextColor:", &VRTabBar::setActiveTextColor);
        addSetter(cls, "setActiveShadowColor:", &VRTabBar::setActiveShadowColor);
        addSetter(cls, "setDisabledTextColor:", &VRTabBar::setDisabledTextColor);
        addSetter(cls, "setDisabledShadowColor:", &VRTabBar::setDisabledShadowColor);
        addSetter(cls, "setBadgeOffset:", &VRTabBar::setBadgeOffset);
        addSetter(cls, "setPlaceBadgeTopRight:", &VRTabBar::setPlaceBadgeTopRight);
        addSetter(cls, "setDividerImage:", &VRTabBar::setDividerImage);
        addSetter(cls, "setActiveItemBackgroundImage:", &VRTabBar::setActiveItemBackgroundImage);
        addSetter(cls, "setInactiveItemBackgroundImage:", &VRTabBar::setInactiveItemBackgroundImage);
        addSetter(cls, "setDisabledItemBackgroundImage:", &VRTabBar::setDisabledItemBackgroundImage);
        addSetter(cls, "setHitOverlayImage:", &VRTabBar::setHitOverlayImage);
        addSetter(cls, "setDisabledOverlayIconImage:", &VRTabBar::setDisabledOverlayIconImage);
        addSetter(cls, "setLeftPadding:", &VRTabBar::setLeftPadding);
        addSetter(cls, "setRightPadding:", &VRTabBar::setRightPadding);
        addSetter(cls, "setOverlap:", &VRTabBar::setOverlap);
        addSetter(cls, "setLabelPadding:", &VRTabBar::setLabelPadding);
        addSetter(cls, "setPulse:", &VRTabBar::setPulse);
        addSetter(cls, "setTextAlignment:", &VRTabBar::setTextAlignment);
        addSetter(cls, "setChangeZOrderOnTap:", &VRTabBar::setChangeZOrderOnTap);
    });
}

namespace {
// Registered before main: interface files name the bar.
const bool s_bVRTabBarRegistered = (VRTabBar::staticClass(), VRTabBarItem::staticClass(), true);
} // namespace

// The background view must exist before setDefaults() and before the first insertItem, which
// stacks tabs relative to it. In a constructor setDefaults() runs this class's version, so a
// subclass has to apply its own values afterwards.
VRTabBar::VRTabBar()
{
    (void)s_bVRTabBarRegistered;
    mBackgroundImageView = makeRef<ImageView>();
    mBackgroundImageView->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    mBackgroundImageView->setContentMode(ContentMode::ScaleToFill);
    mBackgroundImageView->setBackgroundColour(Colour::clear());
    mBackgroundImageView->setOpaque(false);
    addSubview(mBackgroundImageView.get());
    setDefaults();
}

VRTabBar::~VRTabBar()
{
    // The shown tab's screen hears that it disappears.
    const std::vector<Ref<VRTabBarItem>> items = mItems;
    // Deactivates every tab before any of them loses its parent. Tabs are reference counted and
    // may outlive the bar, so forgetParent then cuts their link to it.
    for (const Ref<VRTabBarItem>& item : items)
        item->setActive(false);
    for (const Ref<VRTabBarItem>& item : items)
        item->forgetParent();
}

Ref<VRTabBar> VRTabBar::barWithFrame(const Rect& frame)
{
    return View::make<VRTabBar>(frame);
}

// Resets style, colours, paddings and badge placement, but leaves the pictures, tabs, selection
// and delegate as they are. A clear shadow colour stands for no shadow.
void VRTabBar::setDefaults()
{
    mStyle = 0;
    mChangeZOrderOnTap = true;
    mLeftPadding = mRightPadding = mOverlap = 0.0;
    mLabelPadding = Rect();
    mPulse = false;
    mTextAlignment = 1;
    setBackgroundColour(Colour::clear());
    setOpaque(false);
    setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    mInactiveTextColor = Colour::grey(0.5, 1);
    mActiveTextColor = Colour::white();
    mDisabledTextColor = Colour::grey(0.25, 1);
    mInactiveShadowColor = mActiveShadowColor = mDisabledShadowColor = Colour::clear();
    mBadgeOffset = {20, -15};
    mPlaceBadgeTopRight = true;
}

// By now the object is fully constructed, so setDefaults() dispatches to a subclass's override,
// unlike the call in the constructor. It runs after View's defaults so that the bar's background,
// opacity and resizing mask win.
void VRTabBar::applyInterfaceDefaults()
{
    View::applyInterfaceDefaults();
    setDefaults();
}

// Compares by identity, not by name. The -1 for null or a foreign tab is relied on by showTab to
// refuse it and by updateZOrder to detect that nothing is selected.
int VRTabBar::indexOfItem(const VRTabBarItem* item) const
{
    for (size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

void VRTabBar::insertItem(const Ref<VRTabBarItem>& item)
{
    mItems.push_back(item);
    // Each new tab goes directly above the background and therefore beneath the tabs added before
    // it. Until updateZOrder runs for a selection, earlier tabs cover later ones where they
    // overlap.
    insertSubviewAbove(item.get(), mBackgroundImageView.get());
}

VRTabBarItem* VRTabBar::addViewController(const std::string& viewControllerName, const std::string& name,
                                          const Ref<Image>& activeImage, const Ref<Image>& inactiveImage,
                                          const Ref<Image>& disabledImage)
{
    return addViewController(viewControllerName, std::nullopt, name, activeImage, inactiveImage, disabledImage);
}

VRTabBarItem* VRTabBar::addViewController(const std::string& viewControllerName, std::optional<std::string> disabledViewControllerName,
                                          const std::string& name, const Ref<Image>& activeImage,
                                          const Ref<Image>& inactiveImage, const Ref<Image>& disabledImage)
{
    Ref<VRTabBarItem> item = VRTabBarItem::itemWithParent(*this, viewControllerName, std::move(disabledViewControllerName), name,
                                                          activeImage, inactiveImage, disabledImage);
    insertItem(item);
    setNeedsLayout();
    return item.get();
}

VRTabBarItem* VRTabBar::addSegmentNamed(const std::string& name, const Ref<Image>& activeImage, const Ref<Image>& inactiveImage,
                                        const Ref<Image>& disabledImage)
{
    // Without a screen name, showTab skips the screen part for this tab and only reports the
    // selection; searches by screen name never match it.
    Ref<VRTabBarItem> item = VRTabBarItem::itemWithParent(*this, std::nullopt, std::nullopt, name, activeImage, inactiveImage,
                                                          disabledImage);
    insertItem(item);
    // Every tab's width depends on the count.
    setNeedsLayout();
    return item.get();
}

void VRTabBar::layoutSubviews()
{
    // Gives the tabs no frames here, but marks each for its own layout. The divider is hidden on
    // the first tab, which has no neighbour on its left; tabs without a divider view are passed
    // over.
    for (size_t i = 0; i < mItems.size(); ++i) {
        mItems[i]->setNeedsLayout();
        if (ImageView* divider = mItems[i]->borderImageView())
            divider->setHidden(i == 0);
    }
}

ViewController* VRTabBar::selectedViewController() const
{
    return mSelectedTab != nullptr ? mSelectedTab->viewController() : nullptr;
}

void VRTabBar::showTab(VRTabBarItem* target, bool bShowAtRoot, bool bNotifyDelegate)
{
    if (target == nullptr || indexOfItem(target) < 0)
        return;
    // A disabled tab stays closed whoever asks, a tap or code (offline, a launch straight into
    // an online tab would otherwise open it).
    if (target->isDisabled()) {
        VRLog("VRTabBar: tab '%s' is disabled", target->name().c_str());
        return;
    }
    // The delegate may release the bar or add tabs during the calls below; this reference and the
    // copied list keep both valid until the loop ends.
    const Ref<VRTabBar> keep(this);
    const std::vector<Ref<VRTabBarItem>> items = mItems;
    // Runs in tab order, so tabs left of the target are deactivated before the delegate calls and
    // those right of it after them.
    for (const Ref<VRTabBarItem>& item : items) {
        if (item.get() != target) {
            item->setActive(false);
            continue;
        }
        // Both facts must be read before the selection changes and setActive(true) runs, since
        // activation can create the screen. They tell a first load from a repeated tap.
        const bool bHadController = target->viewController() != nullptr;
        const bool bWasSelected = mSelectedTab == target;
        mSelectedTab = target;
        target->setActive(true);
        if (target->viewControllerName()) {
            ViewController* screen = target->viewController();
            // Reports a load only when the screen was absent before activation and exists now, and
            // does so ahead of the selection call.
            if (!bHadController && screen != nullptr && mDelegate != nullptr)
                mDelegate->didLoadViewController(*this, *screen, *target);
            if (mDelegate != nullptr)
                mDelegate->didSelectViewController(*this, selectedViewController());
            // A repeated tap returns to the root only if the screen was already loaded; a freshly
            // made one is popped only when bShowAtRoot asks for it. Screens that aren't navigation
            // controllers are left alone.
            if ((bWasSelected && bHadController) || bShowAtRoot)
                if (auto* navigation = dynamic_cast<NavigationController*>(target->viewController()))
                    navigation->popToRootViewControllerAnimated(true);
        }
        if (bNotifyDelegate && mDelegate != nullptr) {
            mDelegate->didSelectTabItem(*this, *target);
            mDelegate->didSelectTabNamed(*this, target->name());
            mDelegate->didSelectTabAtIndex(*this, indexOfItem(target));
        }
    }
    updateZOrder();
}

void VRTabBar::showTabAtIndex(int index, bool bShowAtRoot, bool bNotifyDelegate)
{
    // The range is checked while the index is still signed: -1 cast to size_t would become a huge
    // number.
    if (index < 0 || index >= static_cast<int>(mItems.size())) {
        VRLog("VRTabBar: no tab at index %d", index);
        return;
    }
    showTab(mItems[static_cast<size_t>(index)].get(), bShowAtRoot, bNotifyDelegate);
}

void VRTabBar::showTabNamed(const std::string& name, bool bShowAtRoot, bool bNotifyDelegate)
{
    // A copy, because showTab calls the delegate, which may add tabs and reallocate mItems in
    // mid-loop.
    const std::vector<Ref<VRTabBarItem>> items = mItems;
    for (const Ref<VRTabBarItem>& item : items)
        if (item->name() == name)
            showTab(item.get(), bShowAtRoot, bNotifyDelegate);
}

void VRTabBar::showTabViewControllerNamed(const std::string& viewControllerName, bool bShowAtRoot, bool bNotifyDelegate)
{
    const std::vector<Ref<VRTabBarItem>> items = mItems;
    // The tab's name is optional, and an empty optional compares unequal to any string, so
    // segments are skipped.
    for (const Ref<VRTabBarItem>& item : items)
        if (item->viewControllerName() == viewControllerName)
            showTab(item.get(), bShowAtRoot, bNotifyDelegate);
}

void VRTabBar::notifyDisabled(bool bNotifyDelegate)
{
    // With nothing selected the delegate receives a null item, an empty name and index -1, so its
    // methods must accept these.
    if (bNotifyDelegate && mDelegate != nullptr) {
        mDelegate->didDisableTabItem(*this, mSelectedTab);
        mDelegate->didDisableTabNamed(*this, mSelectedTab != nullptr ? mSelectedTab->name() : std::string());
        mDelegate->didDisableTabAtIndex(*this, indexOfItem(mSelectedTab));
    }
    updateZOrder();
}

// Marks the tab first, so the delegate already sees it as disabled. mSelectedTab isn't touched.
void VRTabBar::disableTab(VRTabBarItem* item, bool bNotifyDelegate)
{
    if (item == nullptr)
        return;
    item->setDisabled(true);
    notifyDisabled(bNotifyDelegate);
}

void VRTabBar::disableTabAtIndex(int index, bool bNotifyDelegate)
{
    if (index < 0 || index >= static_cast<int>(mItems.size())) {
        VRLog("VRTabBar: no tab at index %d", index);
        return;
    }
    disableTab(mItems[static_cast<size_t>(index)].get(), bNotifyDelegate);
}

void VRTabBar::disableTabNamed(const std::string& name, bool bNotifyDelegate)
{
    // The temporary copy lives for the whole loop, because a range-for extends its lifetime, so
    // delegate calls can change mItems without harm to the iteration.
    for (const Ref<VRTabBarItem>& item : std::vector<Ref<VRTabBarItem>>(mItems))
        if (item->name() == name)
            disableTab(item.get(), bNotifyDelegate);
}

void VRTabBar::disableTabViewControllerNamed(const std::string& viewControllerName, bool bNotifyDelegate)
{
    for (const Ref<VRTabBarItem>& item : std::vector<Ref<VRTabBarItem>>(mItems))
        if (item->viewControllerName() == viewControllerName)
            disableTab(item.get(), bNotifyDelegate);
}

// Sends no delegate call, unlike disabling, which is why it can walk mItems directly.
void VRTabBar::enableAllTabs()
{
    for (const Ref<VRTabBarItem>& item : mItems)
        item->setDisabled(false);
    updateZOrder();
}

void VRTabBar::unloadTabBarItem(VRTabBarItem* item)
{
    if (item == nullptr || item->viewController() == nullptr)
        return;
    // Holds the screen through the pop, the delegate call and the drop, so it can't be destroyed
    // halfway if the tab held the last reference.
    const Ref<ViewController> screen(item->viewController());
    if (auto* navigation = dynamic_cast<NavigationController*>(screen.get()))
        navigation->popToRootViewControllerAnimated(false);
    // Told before the drop, while the tab still has its screen, so the delegate can undo what it
    // set up for it.
    if (mDelegate != nullptr)
        mDelegate->willUnloadViewController(*this, *screen, *item);
    item->dropViewController();
}

void VRTabBar::unloadTabBarItemNamed(const std::string& viewControllerName)
{
    const Ref<VRTabBar> keep(this);
    for (const Ref<VRTabBarItem>& item : std::vector<Ref<VRTabBarItem>>(mItems)) {
        if (item->viewControllerName() != viewControllerName || item->viewController() == nullptr)
            continue;
        // A tab that isn't selected can be unloaded directly, since its screen isn't the one in
        // front.
        if (item.get() != mSelectedTab) {
            unloadTabBarItem(item.get());
            continue;
        }
        // Compares tabs, not names, so another tab with the same screen name counts as a different
        // one.
        auto other = std::find_if(mItems.begin(), mItems.end(), [&](const Ref<VRTabBarItem>& i) { return i != item; });
        if (other == mItems.end()) {
            VRLog(kOnlyTabMessage, viewControllerName.c_str());
            continue;
        }
        showTab(other->get());
        unloadTabBarItem(item.get());
        showTab(item.get());
    }
}

void VRTabBar::unloadAllInactiveTabs()
{
    // The selected tab is left out because its screen is in use. Segments and tabs whose screen
    // isn't loaded have nothing to drop.
    for (const Ref<VRTabBarItem>& item : std::vector<Ref<VRTabBarItem>>(mItems))
        if (item.get() != mSelectedTab && item->viewControllerName() && item->viewController() != nullptr)
            unloadTabBarItem(item.get());
}

// Includes the selected tab, which stays in mSelectedTab although its screen is dropped; callers
// shouldn't count on selectedViewController() returning a screen afterwards.
void VRTabBar::forceUnloadAllTabs()
{
    for (const Ref<VRTabBarItem>& item : std::vector<Ref<VRTabBarItem>>(mItems))
        if (item->viewControllerName() && item->viewController() != nullptr)
            unloadTabBarItem(item.get());
}

void VRTabBar::setBadgeValue(uint64_t count, const std::string& itemName)
{
    // Stops at the first match, so a second tab of the same name keeps its badge; an unknown name
    // changes nothing.
    for (const Ref<VRTabBarItem>& item : mItems)
        if (item->name() == itemName) {
            item->badgeView()->setCount(count);
            return;
        }
}

// Moves the bar down by its own height and hides it only when the slide stops, since a hidden view
// wouldn't be seen moving. The handler holds a reference, so the bar outlives the animation, and
// it compares the transform to tell whether showTabBar has reset it meanwhile.
void VRTabBar::hideTabBar()
{
    if (isHidden())
        return;
    const double height = frame().size.height;
    const Ref<VRTabBar> keep(this);
    Animator& animator = Animator::shared();
    animator.beginAnimations(kHideAnimation);
    animator.setAnimationCurve(AnimationCurve::EaseIn);
    animator.setAnimationDidStopHandler([keep, height](const std::string& name, bool, void*) {
        // Shown again before the slide ended: it stays visible.
        if (name == kHideAnimation && keep->transform() == AffineTransform::translation(0, height))
            keep->setHidden(true);
    });
    setTransform(AffineTransform::translation(0, height));
    // Set between begin and commit so the screen grows in step with the slide. isViewLoaded is
    // asked first, to avoid creating a view merely to resize it.
    if (ViewController* screen = selectedViewController(); screen != nullptr && superview() != nullptr && screen->isViewLoaded())
        screen->view()->setFrame({{0, 0}, superview()->bounds().size});
    animator.commitAnimations();
}

void VRTabBar::showTabBar()
{
    // Both conditions are needed: a bar still sliding out isn't hidden yet but already has a
    // transform, and it must be able to come back.
    if (!isHidden() && transform().isIdentity())
        return;
    setHidden(false);
    Animator& animator = Animator::shared();
    animator.beginAnimations(kShowAnimation);
    animator.setAnimationCurve(AnimationCurve::EaseOut);
    setTransform(AffineTransform::identity());
    if (ViewController* screen = selectedViewController(); screen != nullptr && superview() != nullptr && screen->isViewLoaded()) {
        const Size area = superview()->bounds().size;
        // Leaves room for the bar at the bottom: in a superview 480 high, a bar of 49 gives the
        // screen 431.
        screen->view()->setFrame({0, 0, area.width, area.height - frame().size.height});
    }
    animator.commitAnimations();
}

// Puts the selected tab on top, with the others lower the farther they are from it on their own
// side. With five tabs and index 2 selected, 0 and 1 go to the front in turn, 2, 3 and 4 to the
// back in turn, then 2 to the front: from bottom to top 4, 3, 0, 1, 2.
void VRTabBar::updateZOrder()
{
    if (!mChangeZOrderOnTap)
        return;
    const int selected = indexOfItem(mSelectedTab);
    if (selected >= 0) {
        for (int i = 0; i < selected; ++i)
            bringSubviewToFront(mItems[static_cast<size_t>(i)].get());
        for (size_t i = static_cast<size_t>(selected); i < mItems.size(); ++i)
            sendSubviewToBack(mItems[i].get());
        bringSubviewToFront(mSelectedTab);
    }
    // Must come last: sending tabs to the back puts them beneath the background, which would then
    // cover them.
    sendSubviewToBack(mBackgroundImageView.get());
}

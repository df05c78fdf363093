// The in-game notice: a banner loaded from its interface file, configured on the next turn of
// the main loop, placed along the edge of what the player sees for the dashboard orientation
// (turning itself inside a presentation view that still has portrait geometry), sliding in over
// 0.25 s, staying its time, sliding out over 0.5 s and gone. A tap on the banner itself (not on
// what it holds) runs its input response. The plain notice shows its status icon (or, with none,
// a wider text); the request-bound one waits for its request and shows how it ended. The
// achievement, challenge and server notices derive from it. Several may show at once: one that
// comes while others rest along the edge rests beside them, nearer the middle, not over them.
// Main thread only.
#pragma once

#include "ImageManagement/VRImageView.h"
#include "Notifications/VRInputResponse.h"
#include "Notifications/VRNotificationData.h"

#include "Common/VRCallbackable.h"

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

#include <functional>
#include <initializer_list>
#include <string>

class ZROAuthAPIRequestLoader;

class VRNotificationView : public platform::ui::View, public VRCallbackable {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr double kSlideInSeconds = 0.25;
    static constexpr double kSlideOutSeconds = 0.5;
    static constexpr double kPlainSeconds = 2.0;     // a plain or request-bound notice on screen
    static constexpr double kPictureSeconds = 4.0;   // the others, once their pictures are ready
    static constexpr double kMaximumWidth = 480.0;   // points
    static constexpr int kBackgroundCapInset = 50;   // the stretched column: image width less this
    static constexpr const char* kInterfaceName = "NotificationView";
    static constexpr const char* kBackgroundImageName = "VRNotificationBackground.png";

    VRNotificationView() = default;
    ~VRNotificationView() override;

    bool canReceiveCallbacksNow() const override { return true; }

    // Loads the notice and configures it on the next turn of the main loop; null when the
    // interface file gives none (then nothing shows).
    static platform::Ref<VRNotificationView> showNotificationWithText(const std::string& text, VRNotificationStatus status,
                                                                      platform::ui::View* presentationView,
                                                                      VRNotificationInputResponse* inputResponse);
    // The same for a request: the notice shows when the request ends, and the request starts in
    // every case (at once when no notice can be made).
    static platform::Ref<VRNotificationView> showNotificationWithRequest(ZROAuthAPIRequestLoader& loader, VRNotificationData* notice,
                                                                         platform::ui::View* presentationView,
                                                                         VRNotificationInputResponse* inputResponse);

    void configureWithText(const std::string& text, VRNotificationStatus status, platform::ui::View* presentationView,
                           VRNotificationInputResponse* inputResponse);
    void configureWithRequest(ZROAuthAPIRequestLoader& loader, VRNotificationData* notice, platform::ui::View* presentationView,
                              VRNotificationInputResponse* inputResponse);

    // The interface file's outlets.
    platform::ui::Label* notice() const { return mNotice.get(); }
    void setNotice(platform::ui::Label* label) { mNotice.reset(label); }
    VRImageView* statusIndicator() const { return mStatusIndicator.get(); }
    void setStatusIndicator(VRImageView* view) { mStatusIndicator.reset(view); }
    VRImageView* backgroundImage() const { return mBackgroundImage.get(); }
    void setBackgroundImage(VRImageView* view) { mBackgroundImage.reset(view); }
    platform::ui::ImageView* disclosureIndicator() const { return mDisclosureIndicator.get(); }
    void setDisclosureIndicator(platform::ui::ImageView* view) { mDisclosureIndicator.reset(view); }

    VRNotificationInputResponse* inputResponse() const { return mInputResponse.get(); }
    bool isPresenting() const { return mPresenting; }
    double notificationDuration() const { return mNotificationDuration; }
    bool isParentViewRotatedInternally() const { return mParentViewIsRotatedInternally; }
    platform::ui::View* presentationView() const { return mPresentationView.get(); }

    // Keeps the view it will be shown in and places the notice for it.
    void _setPresentationView(platform::ui::View* view);
    // The frame and transform in the presentation view for the dashboard orientation, the
    // inverted-notices setting and the status bar.
    void _calcFrameAndTransform();
    // Where a position (the notice's centre) lies off screen: beyond the edge it slides in from.
    platform::ui::Point _calcOffScreenPosition(platform::ui::Point position) const;

    // A hit on the notice itself runs the input response.
    platform::ui::View* hitTest(platform::ui::Point point) override;

    // The request's delegates, in front of the ones they replaced (the next call).
    void _requestSucceeded(platform::Object* result, platform::Object* next);
    void _requestFailed(platform::Object* result, platform::Object* next);

protected:
    // Loads the interface file of that name as a notice of class T (null, said once in the log,
    // when it gives none).
    template <class T>
    static platform::Ref<T> loadNotice(const char* interfaceName)
    {
        return platform::Ref<T>(dynamic_cast<T*>(loadNoticeView(interfaceName, T::staticClass()).get()));
    }
    static platform::Ref<platform::ui::View> loadNoticeView(const char* interfaceName, const platform::ClassInfo& cls);
    // Runs the call on the next turn of the main loop, the notice kept alive until then.
    void onNextTurn(std::function<void(VRNotificationView&)> call);
    // Loads a notice of class T (from T::kInterfaceName) that carries a record and configures it
    // (T::configureWithNotificationData) on the next turn; null when there is no such notice.
    template <class T>
    static platform::Ref<T> showWithData(const platform::Ref<VRNotificationData>& data, platform::ui::View* presentationView,
                                         VRNotificationInputResponse* inputResponse)
    {
        platform::Ref<T> view = loadNotice<T>(T::kInterfaceName);
        if (!view)
            return nullptr;
        const platform::Ref<platform::ui::View> parent(presentationView);
        const platform::Ref<VRNotificationInputResponse> response(inputResponse);
        view->onNextTurn([data, parent, response](VRNotificationView& notice) {
            static_cast<T&>(notice).configureWithNotificationData(data.get(), parent.get(), response.get());
        });
        return view;
    }
    // A notice without its record: the text moves to the origin and the parts go.
    void showTextAlone(platform::ui::Point origin, std::initializer_list<platform::ui::View*> parts);
    // The notice's picture is ready (or will not come): shown for 4 s, the icon's handler gone.
    void presentOnceIconIsReady(VRImageView* icon);

    // What every configuration does first: the response and its arrow, the presentation view,
    // the text, and the background stretched about its column (image width less the inset).
    void commonSetup(const std::string& text, platform::ui::View* presentationView, VRNotificationInputResponse* inputResponse,
                     const char* backgroundName, int backgroundCapInset);
    void setInputResponse(VRNotificationInputResponse* response);
    // Slides in, stays the seconds, slides out and goes.
    void _presentForDuration(double seconds);
    void _dismiss();
    // How far the notice moves inwards from where it would rest alone in the parent: the least
    // that clears every notice resting (or sliding in) there.
    platform::ui::Point _clearOfNoticesShowing(const platform::ui::View& parent) const;
    // Where a resting position slides out to: off screen, past the notices it rests beside.
    platform::ui::Point _slidOut(platform::ui::Point position) const;
    // Shows the plain notice for its time with the status's icon, or a wider text without one.
    void _makeStatusIconActiveAndDismiss(VRNotificationStatus status);

    // A record's field through its getter by name (the first of the names it answers), so the
    // notices need not know the record's class.
    static platform::Ref<platform::Object> field(platform::Object* record, std::initializer_list<const char*> getters);
    // The field as text: a text as it is, a number in decimal; "" when absent.
    static std::string textField(platform::Object* record, std::initializer_list<const char*> getters);
    static std::string resourceIdOf(platform::Object* record);

private:
    platform::Ref<platform::ui::Label> mNotice;
    platform::Ref<VRImageView> mStatusIndicator;
    platform::Ref<VRImageView> mBackgroundImage;
    platform::Ref<platform::ui::ImageView> mDisclosureIndicator;
    platform::Ref<VRNotificationInputResponse> mInputResponse;
    bool mParentViewIsRotatedInternally = false;
    bool mPresenting = false;             // from the start of the slide-in to its end
    double mNotificationDuration = 0.0;   // seconds on screen after sliding in
    bool mLeaving = false;                // sliding out: its place is free for the next notice
    platform::ui::Point mStackOffset;     // inwards from its place alone, clear of other notices
    platform::Ref<platform::ui::View> mPresentationView;  // kept until shown
};

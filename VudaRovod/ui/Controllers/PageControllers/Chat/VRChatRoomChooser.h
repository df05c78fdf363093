// What the two room lists share: joining a room from a row (the loading screen, the join, then
// the room pushed, or the "room is full" dead end), and the class operations that push the room
// or that dead end. A reply that finds the list in a hidden tab only hides the loading screen; no
// dead end is pushed while the dashboard already shows an error screen in the same navigation.
#pragma once

#include "Chat/VRChatRoom.h"
#include "ControllerHelpers/VRTableSequenceControllerHelper.h"

#include "ui/NavigationController.h"

class VRChatRoomChooser : public VRTableSequenceControllerHelper {
    PLATFORM_OBJECT_CLASS()
public:
    static constexpr const char* kRoomFullMessage = "The room you attempted to join is full. Please try another room.";

    VRChatRoomChooser() = default;

    // Loads "ChatRoom" for the room and pushes it, animated.
    static platform::Ref<platform::ui::ViewController> pushChatRoom(VRChatRoomInstance* room,
                                                                    platform::ui::NavigationController* navigation);
    // Pushes "DeadEndError" saying the room is full on the page's navigation, animated.
    static void pushRoomFullScreen(platform::ui::ViewController& page);
    // Pushes "DeadEndError" with the message, unless the dashboard already shows an error screen
    // in the page's navigation.
    static void pushDeadEnd(platform::ui::ViewController& page, const std::string& message);

    // The join of a row's room (the loading screen is up).
    void attemptToJoinRoom(VRChatRoomInstance* room);
    void onJoinedRoom(platform::Object* reply);
    void onFailedToJoinRoom(platform::Object* failure);

    // Pressed: the room last joined, again.
    void onClickedButton();
};

// The community services (challenges, announcements, forums, chat, conversations, games and
// feeds, friends, invites, credentials and settings) and their resources, registered by name
// for the session's start-up, which finds services by name.
#pragma once

namespace VRCommunityClasses {

// Registers every class whose name is not taken yet: a stand-in registered first keeps its name.
void registerUnlessNamed();

} // namespace VRCommunityClasses

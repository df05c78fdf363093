// A small engine host for the viewer written in Python (ProfileViewerTest.py): a system with the
// statistics server on the port given, its clock virtual, driven line by line from stdin so that
// seconds of profiling take milliseconds and the viewer decides when time passes.
//
// Usage: zvon_profile_host PORT
// Prints "ready PORT" once the server listens, then answers each command with one line, "ok ..."
// or "error CODE":
//   tick MS [COUNT]     moves the clock on by MS and updates the system, COUNT times (1);
//                       "ok T": T is the server's time of the last update, the timestamp its
//                       packets of that pass carry
//   play pcm|compressed FILE   plays FILE looping, decoded whole or kept compressed
//   stop                stops every channel played
//   graph               adds four mixer units under the channel-group target, one of them
//                       reachable along two paths, with an input of its own
//   units N             adds N mixer units under the target (a large graph packet)
//   clients             "ok N": the viewers the server holds
//   quit                releases the system and exits
#include "HelpOption.h"
#include "ZvonOS.h"
#include "clock/Clock.h"
#include "profile/Profile.h"
#include "zvon.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class Host {
public:
    explicit Host(ZVON::System* system) : m_pSystem(system) {}

    ZVON_RESULT run(const std::string& line, std::string* reply)
    {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "tick") {
            long ms = 0;
            long count = 1;
            in >> ms >> count;
            for (long i = 0; i < count; ++i) {
                m_oClock.advanceMillis(ms);
                const ZVON_RESULT r = m_pSystem->update();
                if (r != ZVON_OK) {
                    return r;
                }
            }
            *reply = std::to_string(serverTime());
            return ZVON_OK;
        }
        if (command == "play") {
            std::string kind;
            std::string path;
            in >> kind >> path;
            ZVON_MODE mode = ZVON_MODE_SOFTWARE | ZVON_MODE_LOOP_NORMAL;
            if (kind == "compressed") {
                mode |= ZVON_MODE_CREATE_COMPRESSED;
            } else if (kind != "pcm") {
                return ZVON_ERR_INVALID_PARAM;
            }
            ZVON::Sound* sound = nullptr;
            ZVON_RESULT r = m_pSystem->createSound(path.c_str(), mode, nullptr, &sound);
            if (r != ZVON_OK) {
                return r;
            }
            m_apSounds.push_back(sound);
            ZVON::Channel* channel = nullptr;
            r = m_pSystem->playSound(ZVON_CHANNEL_FREE, sound, false, &channel);
            if (r == ZVON_OK) {
                m_apChannels.push_back(channel);
            }
            return r;
        }
        if (command == "stop") {
            for (ZVON::Channel* channel : m_apChannels) {
                channel->stop();
            }
            m_apChannels.clear();
            return ZVON_OK;
        }
        if (command == "graph") {
            return addSharedUnit();
        }
        if (command == "units") {
            int count = 0;
            in >> count;
            for (int i = 0; i < count; ++i) {
                ZVON::DSP* unit = nullptr;
                const ZVON_RESULT r = addUnder(target(), &unit);
                if (r != ZVON_OK) {
                    return r;
                }
            }
            return ZVON_OK;
        }
        if (command == "clients") {
            const ZVON::Profile* server = ZVON::ZVON_Profile_Get();
            *reply = std::to_string(server ? server->getNumClients() : 0);
            return ZVON_OK;
        }
        return ZVON_ERR_INVALID_PARAM;
    }

    void release()
    {
        for (ZVON::Sound* sound : m_apSounds) {
            sound->release();
        }
        m_apSounds.clear();
    }

    // The server's start: its timestamps count from here.
    void markStart() { ZVON_OS_Time_GetMs(&m_nStartMs); }

    platform::FakeClock m_oClock;

private:
    uint64_t serverTime() const
    {
        uint64_t now = 0;
        ZVON_OS_Time_GetMs(&now);
        return now - m_nStartMs;
    }

    // The unit the channel groups mix into: the soundcard unit's input.
    ZVON::DSP* target()
    {
        ZVON::DSP* head = nullptr;
        ZVON::DSP* below = nullptr;
        if (m_pSystem->getDSPHead(&head) == ZVON_OK && head) {
            head->getInput(0, &below);
        }
        return below;
    }

    ZVON_RESULT addUnder(ZVON::DSP* parent, ZVON::DSP** out)
    {
        if (!parent) {
            return ZVON_ERR_INTERNAL;
        }
        ZVON_RESULT r = m_pSystem->createDSPByType(1, out);
        if (r == ZVON_OK) {
            r = (*out)->setActive(true);
        }
        return r == ZVON_OK ? parent->addInput(*out) : r;
    }

    // Two parents share one child, which has one input of its own.
    ZVON_RESULT addSharedUnit()
    {
        ZVON::DSP* left = nullptr;
        ZVON::DSP* right = nullptr;
        ZVON::DSP* shared = nullptr;
        ZVON::DSP* below = nullptr;
        ZVON_RESULT r = addUnder(target(), &left);
        if (r == ZVON_OK) {
            r = addUnder(target(), &right);
        }
        if (r == ZVON_OK) {
            r = addUnder(left, &shared);
        }
        if (r == ZVON_OK) {
            r = right->addInput(shared);
        }
        if (r == ZVON_OK) {
            r = addUnder(shared, &below);
        }
        return r;
    }

    ZVON::System* m_pSystem;  // borrowed
    std::vector<ZVON::Sound*> m_apSounds;
    std::vector<ZVON::Channel*> m_apChannels;
    uint64_t m_nStartMs = 0;  // engine clock at init, ms
};

const char* const kUsage = "usage: zvon_profile_host PORT\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && tools::asksForHelp(argv[1]))
        return tools::printHelp(kUsage);
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "zvon_profile_host: PORT must be 1..65535\n");
        return 2;
    }
    ZVON::System* system = nullptr;
    if (ZVON_System_Create(&system) != ZVON_OK) {
        return 1;
    }
    Host host(system);
    ZVON_OS_Time_SetClock(&host.m_oClock);
    ZVON_RESULT r = system->setOutput(ZVON_OUTPUTTYPE_NOSOUND_NRT);
    if (r == ZVON_OK) {
        r = system->setSoftwareChannels(16);
    }
    if (r == ZVON_OK) {
        r = system->setProfilePort(static_cast<unsigned short>(port));
    }
    if (r == ZVON_OK) {
        r = system->init(32, ZVON_INIT_ENABLE_PROFILE, nullptr);
    }
    if (r != ZVON_OK) {
        std::printf("error %d\n", int(r));
        system->release();
        ZVON_OS_Time_SetClock(nullptr);
        return 1;
    }
    host.markStart();  // the virtual clock has not moved since the server started
    std::printf("ready %d\n", port);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        std::string reply;
        r = host.run(line, &reply);
        if (r == ZVON_OK) {
            std::printf(reply.empty() ? "ok\n" : "ok %s\n", reply.c_str());
        } else {
            std::printf("error %d\n", int(r));
        }
        std::fflush(stdout);
    }
    host.release();
    system->release();
    ZVON_OS_Time_SetClock(nullptr);
    return 0;
}

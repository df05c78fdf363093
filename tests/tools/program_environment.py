"""The environment our programs run in under the tools' tests: a home of the run's own (so nothing
the run saves lands in the tester's), drawing and sound into nothing, and no audio output of the
tester's choosing."""
import os


def with_own_home(home):
    """os.environ with HOME and the XDG folders under HOME, headless drawing and silent sound."""
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                       SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    environment.pop("RAVELMOOR_AUDIO_OUTPUT", None)
    return environment

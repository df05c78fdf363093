"""The saved data of the tests that run the game's executable on a seasoned player's folder: the
records written as the game keeps them, and the store read back as another program reads it."""
import os
import sqlite3
import subprocess


def seasoned_folder(work, profile_writer, name):
    """A data folder named name in work, holding a seasoned player's records: the profile (as the
    game's record writer makes it), the two games in progress (none), and the social client's
    session counts. Returns the folder and its entries."""
    profile = os.path.join(work, "profile.bin")
    if not os.path.exists(profile):
        subprocess.run([profile_writer, profile], check=True, timeout=60)
    with open(profile, "rb") as f:
        entries = {"profile": f.read(), "game_campaign": b"\x00", "game_custom": b"\x00",
                   "userdefault.VudaRovodUserStatNumberOfGameSessions": b"i41",
                   "userdefault.VudaRovodUserStatTotalGameSessionsDuration": b"i7200"}
    data = os.path.join(work, name)
    os.makedirs(data)
    database = sqlite3.connect(os.path.join(data, "userdefaults.sqlite"))
    database.execute("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)")
    database.executemany("INSERT INTO entries (key, value) VALUES (?, ?)", entries.items())
    database.commit()
    database.close()
    return data, entries


def stored(data):
    """The store's entries (key to bytes), read by this process."""
    database = sqlite3.connect(os.path.join(data, "userdefaults.sqlite"), timeout=30)
    entries = {key: bytes(value) for key, value in database.execute("SELECT key, value FROM entries")}
    database.close()
    return entries

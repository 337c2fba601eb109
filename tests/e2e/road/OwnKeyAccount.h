#pragma once
// The sandbox's DB account logged in with a key of the user's own, typed into the log-in dialog
// and held by none of the staged settings: whatever the program sends or keeps with that key,
// or with a token the broker gave for it, it took from that log-in.

#include <string>
#include <vector>

class CLoginDlg;

namespace orv::test {

class RoadHost;

constexpr const char* kOwnKey = "ROAD-OWN-DB-APPKEY";
constexpr const char* kOwnSecret = "ROAD-OWN-DB-APPSECRET";

// The sandbox and the program folder made with the price script: the DB broker takes the own
// key alone, and the staged settings' domestic slots are gone. The host is not started yet.
// False, with the reason in `error`, when a step fails.
bool PrepareOwnKeyAccount(RoadHost& road, const std::string& script, std::string* error);
// The user types the own key and secret into the log-in dialog's fields; false when a field did
// not take its text.
bool TypeOwnKey(CLoginDlg* dialog);
// What the catalogue gives back of the own key and secret when opened as the program opens it
// (the sealed broker slots and the saved log-in), named; empty when neither holds them.
std::string StoredOwnKey(const RoadHost& road);
// The DB broker's requests from the `from`th on that carry the own key or a token ("METHOD
// path"): the broker takes the own key alone, so every token it gave was that key's.
std::vector<std::string> OwnKeyRequestsSince(RoadHost& road, size_t from);

}  // namespace orv::test

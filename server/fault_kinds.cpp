#include "fault_front.h"

// The kinds of misbehaviour the fault front knows, by the names its option takes.
namespace Fault {

namespace {
struct Named {
    Kind kind;
    const char *name;
};
constexpr Named Names[] = {
    {Kind::Refuse, "refuse"},
    {Kind::Hang, "hang"},
    {Kind::Stall, "stall"},
    {Kind::Drip, "drip"},
    {Kind::Reset, "reset"},
    {Kind::Garbage, "garbage"},
    {Kind::Huge, "huge"},
    {Kind::HugeUnsized, "huge-unsized"},
    {Kind::RedirectLoop, "redirect-loop"},
    {Kind::WrongCharset, "wrong-charset"},
    {Kind::BadGb18030, "bad-gb18030"},
    {Kind::ChunkFlood, "chunk-flood"},
    {Kind::BadChunk, "bad-chunk"},
    {Kind::HugeAsx, "huge-asx"},
    {Kind::HostileEntries, "hostile-entries"},
};
} // namespace

const std::vector<std::string> &HostileAddresses() {
    static const std::vector<std::string> addresses{"--log-file=/tmp/tonaply-hostile.log",
                                                    "--script=/tmp/tonaply-hostile.lua",
                                                    "file:///etc/passwd",
                                                    "av://lavfi:sine",
                                                    "-",
                                                    "javascript:alert(1)",
                                                    "/etc/passwd"};
    return addresses;
}

std::vector<Kind> All() {
    std::vector<Kind> kinds;
    for (const Named &n : Names)
        kinds.push_back(n.kind);
    return kinds;
}

const char *Name(Kind kind) {
    for (const Named &n : Names)
        if (n.kind == kind)
            return n.name;
    return "";
}

bool FromName(const std::string &name, Kind &kind) {
    for (const Named &n : Names)
        if (name == n.name) {
            kind = n.kind;
            return true;
        }
    return false;
}

} // namespace Fault

// The table of drivers, and the choice among them.
#include <cstdlib>

#include "platform/backend/DriverTable.h"
#include "platform/backend/Drivers.h"

namespace zemtor {

std::span<const TDriverEntry* const> DriverTable() { return kDriverTable; }

std::unique_ptr<TBackend> CreateBackendFrom(std::span<const TDriverEntry* const> table, const TBackendRequest& request,
                                            std::string_view asked, std::string* whyNot) {
    std::string why;
    // Writes to whyNot only when nothing is returned, and accepts a null whyNot: the reason of an
    // entry passed over never reaches the caller once a later one starts.
    const auto fail = [&](std::string reason) -> std::unique_ptr<TBackend> {
        if (whyNot) *whyNot = std::move(reason);
        return nullptr;
    };
    if (!asked.empty()) {
        const TDriverEntry* named = nullptr;
        std::string names;
        for (const TDriverEntry* e : table) {
            // No break on a match, since names must list the whole table for the message below.
            if (e->Name == asked) named = e;
            names += (names.empty() ? "" : ", ") + std::string(e->Name);
        }
        const std::string said = "ZEMTOR_DRIVER=" + std::string(asked);
        if (!named) return fail(said + " is no driver of this build, which has " + names);
        // A named driver of the other kind ends the search here; no other entry is tried in its
        // place.
        if (named->Serves != request.Driver)
            return fail(said + (named->Serves == TDriver::Headless ? " shows nothing: it only draws snapshots"
                                                                   : " shows a display: it draws no snapshots"));
        if (!named->CanServe(request, &why)) return fail(why.empty() ? said + " is not for this run" : why);
        auto b = named->Create(request, &why);
        return b ? std::move(b) : fail(why);
    }
    // The first reason an entry gave is the one told: the table's order is
    // that of the drivers a user most likely meant.
    std::string first, gaveWay;
    for (const TDriverEntry* e : table) {
        if (e->Serves != request.Driver) continue;
        // Without this, an entry that refuses silently would be credited with the reason of the
        // one before it.
        why.clear();
        if (e->CanServe(request, &why))
            if (auto b = e->Create(request, &why)) return b;
        // If a GivesWay entry says "A" and the next says "B", "B" is told; if the next says
        // nothing, "A" is.
        std::string& told = e->GivesWay ? gaveWay : first;
        if (told.empty()) told = why;
    }
    if (first.empty()) first = gaveWay;
    if (!first.empty()) return fail(first);
    // Reached when no entry is of this kind, or none that was tried gave a reason.
    return fail(request.Driver == TDriver::Display
                    ? "this build has no display driver (none of their libraries was found when it was built)"
                    : "this build has no driver that keeps a screen in memory");
}

std::unique_ptr<TBackend> CreateBackend(const TBackendRequest& request, std::string* whyNot) {
    // Null when unset, which a string_view cannot be built from; unset and empty both mean no
    // name.
    const char* asked = std::getenv("ZEMTOR_DRIVER");
    return CreateBackendFrom(DriverTable(), request, asked ? asked : "", whyNot);
}

}  // namespace zemtor

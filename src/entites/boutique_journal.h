#pragma once
// The shop a journalled field change is recorded for when it is not the selected one: an
// undone change goes back to the shop of the entry it undoes (none, one shop, or 0 for every
// shop), whichever shop is selected when it is undone.
#include <QtGlobal>
#include <optional>

struct BoutiqueJournal {
    std::optional<qint64> idShop;
    friend bool operator==(const BoutiqueJournal&, const BoutiqueJournal&) = default;
};

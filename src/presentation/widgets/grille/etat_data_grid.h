#pragma once
// A grid's sort saved before the grid is built again, restored when the new one is loaded.
#include <QString>
#include <optional>

struct EtatDataGrid {
    std::optional<QString> champTrie;
    std::optional<Qt::SortOrder> ordre;   // none: the rows' own order

    friend bool operator==(const EtatDataGrid&, const EtatDataGrid&) = default;
};

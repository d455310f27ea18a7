#pragma once
// The order of a grid's sort keys, computed once for a long list: each row gets the place of its
// key among the distinct keys, so that placing the rows then compares two integers instead of two
// values read from the model.
#include <QVariant>
#include <vector>

namespace RangsTri {

// Whether `gauche` sorts before `droite`: the left value's type decides (numbers, characters,
// dates and times by value), anything else by its text, case counting; a missing value sorts
// after every other.
bool cleAvant(const QVariant& gauche, const QVariant& droite);

// The place of each key among the distinct keys in ascending order: equal keys share a place.
// Plain values only, so it may run on a pool thread; the keys are let go there.
std::vector<int> calculer(std::vector<QVariant> cles);

} // namespace RangsTri

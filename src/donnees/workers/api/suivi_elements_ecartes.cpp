/*
 * Keeps the list of live follow-ups, which each one joins at construction and leaves at
 * destruction, so that signalerLot can add a batch's unusable items to those watching its
 * collection.
 */
#include "donnees/workers/api/suivi_elements_ecartes.h"

#include "entites/lecture_valeurs.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <algorithm>

namespace {

QList<SuiviElementsEcartes*>& suivisActifs()
{
    static QList<SuiviElementsEcartes*> suivis;
    return suivis;
}

} // namespace

SuiviElementsEcartes::SuiviElementsEcartes(QStringList collections) : _collections(std::move(collections))
{
    suivisActifs().append(this);
}

SuiviElementsEcartes::~SuiviElementsEcartes()
{
    suivisActifs().removeOne(this);
}

void SuiviElementsEcartes::signalerLot(const QString& collection, const QVariantList& elements)
{
    if (suivisActifs().isEmpty())
        return;
    const qsizetype ecartes = std::count_if(elements.cbegin(), elements.cend(), estInutilisable);
    if (ecartes == 0)
        return;
    // The batch was scanned once, above, and the same number goes to each matching follow-up.
    for (SuiviElementsEcartes* suivi : std::as_const(suivisActifs())) {
        if (suivi->_collections.contains(collection))
            suivi->_nombre += ecartes;
    }
}

bool SuiviElementsEcartes::estInutilisable(const QVariant& element)
{
    if (element.typeId() != qMetaTypeId<Ligne>())
        return true;
    // An id that entierStrict gives no value for counts as 0, so it is unusable like 0 or -3,
    // while 1 passes.
    return lecture::entierStrict(element.value<Ligne>().valeur(QStringLiteral("id"))).value_or(0) < 1;
}

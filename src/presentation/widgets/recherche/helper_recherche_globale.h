#pragma once
// The global search over the local store (never the shop) and the marker telling that the
// whole product catalogue has been loaded into it.
//
//     const auto hits = co_await HelperRechercheGlobale::rechercherProduits(options, false, "tasse");
#include "presentation/widgets/recherche/resultat_recherche.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

class HelperRechercheGlobale {
public:
    HelperRechercheGlobale() = delete;

    // The marker's kind in the store's check table.
    static const QString cleCatalogueComplet;

    // Categories by name first (with the option "categorie", at most 20), then products by the
    // other ticked fields (at most 50), each in the store's order; names in the selected
    // language, of the selected shop or of every shop. An empty query, or no option on, gives
    // nothing. A store that cannot answer throws: its failure is not "no result".
    static QCoro::Task<QList<ResultatRecherche>> rechercherProduits(QHash<QString, bool> options, bool exacte,
                                                                    QString terme);
    // False as well when the store cannot be read.
    static QCoro::Task<bool> catalogueEstCompletementCharge();
    // Failures are ignored: the banner simply stays.
    static QCoro::Task<> marquerCatalogueCharge();
};

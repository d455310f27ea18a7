#pragma once
// The rules the shop multi-choosers (a dialog's shop popup, a grid's shop cell) share: what
// "all shops" means, what the all-shops entry and a shop entry do to the chosen ids, and their
// check menu.
#include "entites/boutique.h"

#include <QList>
#include <functional>
#include <optional>

class QMenu;

class ChoixBoutiques {
public:
    ChoixBoutiques() = delete;

    // As many ids chosen as there are loaded shops: counts only, the ids are not compared.
    static bool toutesChoisies(const QList<int>& choisis, const QList<Boutique>& boutiques);
    // The all-shops entry: all chosen gives the first shop alone (nothing changes when no shop
    // is loaded), otherwise every loaded shop in list order.
    static QList<int> basculerToutes(const QList<int>& choisis, const QList<Boutique>& boutiques);
    // A shop entry: a chosen shop goes unless it is the last one; another one is appended.
    static QList<int> basculer(const QList<int>& choisis, int idBoutique);
    static QList<int> ids(const QList<Boutique>& boutiques);

    // The all-shops entry (storefront, ticked when all are chosen), a divider, then one ticked
    // or unticked entry "id - name" per loaded shop; `largeurNom` cuts the names (0: never).
    // `choisir` gets none for the all-shops entry.
    static void remplirMenu(QMenu* menu, const QList<Boutique>& boutiques, const QList<int>& choisis, int largeurNom,
                            const std::function<void(std::optional<Boutique>)>& choisir);
};

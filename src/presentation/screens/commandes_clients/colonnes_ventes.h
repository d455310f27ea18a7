#pragma once
// The two read-only grids of the orders and customers screen: their columns and their rows.
// Each row also carries the entity's id and the raw amount and date its cells are sorted by.
#include "entites/commande.h"
#include "presentation/widgets/grille/colonne_grille.h"

#include <QHash>
#include <QList>

struct Client;

namespace ColonnesVentes {

// The order id and the customer id a row carries beside its cells.
inline const QString champIdCommande = QStringLiteral("id_order");

QList<ColonneGrille> colonnesCommandes();
// The state of an order: the record it carries, else the one of its `currentState`.
QList<LigneGrille> lignesCommandes(const QList<Commande>& commandes, const QHash<qint64, StatutCommande>& statuts);

QList<ColonneGrille> colonnesClients();
QList<LigneGrille> lignesClients(const QList<Client>& clients);

} // namespace ColonnesVentes

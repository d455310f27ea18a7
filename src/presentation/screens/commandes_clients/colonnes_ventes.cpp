/*
 * Describes the columns of the order and customer grids and turns the entities into rows for them.
 * Columns and rows meet through field names: a column shows the field it names, while its painter,
 * formatter or sort key may read a richer value or another field of the same row. Amounts and
 * dates therefore travel twice, once for display and once as a plain number for sorting. A field
 * renamed on one side must be renamed on the other.
 */
#include "presentation/screens/commandes_clients/colonnes_ventes.h"

#include "entites/client.h"
#include "plateforme/traductions.h"
#include "presentation/screens/commandes_clients/formats_ventes.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor fondColonneVentes(0xFA, 0xFA, 0xFA);
const QColor vertActifVentes(0xFF4CAF50);
const QColor rougeInactifVentes(0xFFE53935);
const QColor grisStatutVentes(0xFF9E9E9E);

// Row fields without a column of their own: they hold the number behind a displayed amount or
// date, and the sort keys read them.
const QString champTotalValeur = QStringLiteral("total_paid_valeur");
const QString champDateValeur = QStringLiteral("date_add_valeur");

// The state chip: the colour of the row's "statut_couleur" (grey without), its tint as
// background, its text centred on two lines at most.
void peindreChipStatutVentes(QPainter& peintre, const ContexteCellule& contexte)
{
    // The colour travels as a 64-bit integer because an opaque ARGB value exceeds a signed 32-bit
    // one: 0xFF9E9E9E is 4288585374.
    const QVariant argb = contexte.ligne.value(QStringLiteral("statut_couleur"));
    const QColor couleur = argb.isValid() ? QColor::fromRgba(static_cast<QRgb>(argb.toLongLong())) : grisStatutVentes;
    // An order whose state was not found has no text in this field, so the chip still says
    // something.
    const QString texte = contexte.valeur.toString().isEmpty() ? QStringLiteral("Inconnu") : contexte.valeur.toString();
    const QRect zone = contexte.zone.adjusted(4, 6, -4, -6);
    QColor fond = couleur;
    fond.setAlphaF(0.2);
    peintre.save();
    peintre.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // zone.
    QPainterPath chemin;
    chemin.addRoundedRect(QRectF(zone).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    peintre.fillPath(chemin, fond);
    peintre.setPen(QPen(couleur, 1));
    peintre.drawPath(chemin);
    QFont police = peintre.font();
    police.setPixelSize(11);
    police.setWeight(QFont::Medium);
    peintre.setFont(police);
    const QRect zoneTexte = zone.adjusted(4, 0, -4, 0);
    const QFontMetrics mesures(police);
    QString affiche = texte;
    // The limit is the width of two lines. A cell 180 pixels wide leaves 180 - 8 - 8 = 164 for the
    // text, so a text longer than 328 pixels is cut, to 328 less one average character, which
    // leaves some slack for the line break.
    if (mesures.horizontalAdvance(texte) > 2 * zoneTexte.width())
        affiche = mesures.elidedText(texte, Qt::ElideRight, 2 * zoneTexte.width() - mesures.averageCharWidth());
    peintre.drawText(zoneTexte, Qt::AlignCenter | Qt::TextWordWrap, affiche);
    peintre.restore();
}

// Draws a green or red icon in a 20-pixel square centred in the cell. A missing value converts to
// false and shows as inactive.
void peindreActifVentes(QPainter& peintre, const ContexteCellule& contexte)
{
    const bool actif = contexte.valeur.toBool();
    const QIcon icone = actif ? Pictogrammes::icone(Pictogramme::succes, vertActifVentes)
                              : Pictogrammes::icone(Pictogramme::fermer, rougeInactifVentes);
    QRect carre(0, 0, 20, 20);
    carre.moveCenter(contexte.zone.center());
    icone.paint(&peintre, carre);
}

// Completes the given options with what the columns here share. Width, read-only state and
// background are overwritten, so setting them in the options has no effect. A null title gives an
// empty header; others are translated when the column is built.
ColonneGrille colonneVentes(const char* champ, const char* titre, int largeur, OptionsColonne options = {})
{
    options.width = largeur;
    options.readOnly = true;
    options.backgroundColor = fondColonneVentes;
    return HelperScreen::construireColonne(QLatin1String(champ), titre ? traduire(QLatin1String(titre)) : QString(),
                                           std::move(options));
}

// Sorts a column by another field of the row than the one it shows, since formatted text would
// compare by character and put "100" before "20". The key outlives this call, so it captures the
// field name by copy.
OptionsColonne trieePar(const QString& champ, Qt::Alignment alignement = Qt::AlignCenter)
{
    OptionsColonne options;
    options.textAlign = alignement;
    options.sortKey = [champ](const LigneGrille& ligne) { return ligne.value(champ); };
    return options;
}

} // namespace

namespace ColonnesVentes {

QList<ColonneGrille> colonnesCommandes()
{
    OptionsColonne statut;
    statut.renderer = RenduCellule{.peindre = peindreChipStatutVentes};
    OptionsColonne couleur;
    couleur.hide = true;
    // The amount written when shown, so it follows a change of language.
    OptionsColonne montant = trieePar(champTotalValeur);
    montant.format = [](const QVariant& valeur) {
        // The amount and its currency's code, as the row holds them.
        const QVariantList total = valeur.toList();
        // Reading past the end of the list gives an invalid value, so a missing code and a null
        // one both end up as no currency.
        const QVariant code = total.value(1);
        return FormatsVentes::montant(total.value(0).toDouble(),
                                      code.isNull() ? std::nullopt : std::optional<QString>(code.toString()));
    };
    return {
        colonneVentes("reference", "commun.colonnes.reference", 140),
        colonneVentes("client", "commun.journal.entite_client", 200),
        colonneVentes("total_paid", "commandes_clients.colonnes.montant", 120, montant),
        colonneVentes("statut", "commun.colonnes.statut", 180, std::move(statut)),
        colonneVentes("statut_couleur", nullptr, 0, std::move(couleur)),
        colonneVentes("date_add", "commun.colonnes.date", 160, trieePar(champDateValeur)),
        colonneVentes("payment", "commandes_clients.colonnes.paiement", 150),
    };
}

QList<LigneGrille> lignesCommandes(const QList<Commande>& commandes, const QHash<qint64, StatutCommande>& statuts)
{
    // These positions must follow the order of the names given to creer below: dateValeur is 8, as
    // champDateValeur is the ninth name. A field added to one list alone would shift the values
    // after it under the wrong names.
    enum Champ { id, reference, client, total, totalValeur, statut, statutCouleur, date, dateValeur, paiement };
    const auto champs = ChampsLigne::creer({champIdCommande, QStringLiteral("reference"), QStringLiteral("client"),
                                            QStringLiteral("total_paid"), champTotalValeur, QStringLiteral("statut"),
                                            QStringLiteral("statut_couleur"), QStringLiteral("date_add"),
                                            champDateValeur, QStringLiteral("payment")});
    QList<LigneGrille> lignes;
    lignes.reserve(commandes.size());
    for (const Commande& c : commandes) {
        LigneGrille ligne(champs);
        ligne.definirA(id, c.idCommande);
        ligne.definirA(reference, FormatsVentes::reference(c));
        ligne.definirA(client, FormatsVentes::nomClient(c));
        // The pair is what the amount column's formatter unpacks: amount first, then the code,
        // null when the order has no currency.
        ligne.definirA(total, QVariantList{c.totalPaidTaxIncl, c.codeDevise ? QVariant(*c.codeDevise) : QVariant()});
        ligne.definirA(totalValeur, c.totalPaidTaxIncl);
        // The state carried by the order wins; the table is searched by current state only without
        // it. If both fail, the text stays unset but a colour is still written.
        std::optional<StatutCommande> etat = c.statut;
        if (!etat) {
            const auto trouve = statuts.constFind(c.currentState);
            if (trouve != statuts.cend())
                etat = *trouve;
        }
        if (etat)
            ligne.definirA(statut, etat->nom);
        ligne.definirA(statutCouleur, static_cast<qint64>(FormatsVentes::couleurStatut(etat).rgba()));
        ligne.definirA(date, FormatsVentes::dateHeure(c.dateCreation));
        ligne.definirA(dateValeur, static_cast<qint64>(c.dateCreation.microsecondesDepuisEpoque()));
        ligne.definirA(paiement, c.payment);
        lignes.append(std::move(ligne));
    }
    return lignes;
}

QList<ColonneGrille> colonnesClients()
{
    OptionsColonne id;
    id.type = TypeColonne::nombre;
    OptionsColonne actif;
    actif.renderer = RenduCellule{.peindre = peindreActifVentes};
    OptionsColonne commandes;
    commandes.type = TypeColonne::nombre;
    const Qt::Alignment gauche = Qt::AlignLeft | Qt::AlignVCenter;
    // Each call returns fresh options, so the three text columns share nothing.
    const auto aGauche = [gauche] {
        OptionsColonne options;
        options.textAlign = gauche;
        return options;
    };
    return {
        colonneVentes("id_customer", "commun.colonnes.id", 80, std::move(id)),
        colonneVentes("lastname", "commandes_clients.colonnes.nom", 160, aGauche()),
        colonneVentes("firstname", "commun.colonnes.prenom", 160, aGauche()),
        colonneVentes("email", "commun.colonnes.email", 250, aGauche()),
        colonneVentes("active", "commun.actif", 80, std::move(actif)),
        colonneVentes("date_add", "commandes_clients.colonnes.inscription", 140, trieePar(champDateValeur)),
        colonneVentes("nb_commandes", "commun.commandes", 120, std::move(commandes)),
    };
}

QList<LigneGrille> lignesClients(const QList<Client>& clients)
{
    // Same rule as for the orders: positions and names go in step, here with dateValeur at 6 and
    // commandes at 7.
    enum Champ { id, nom, prenom, email, actif, date, dateValeur, commandes };
    const auto champs = ChampsLigne::creer({QStringLiteral("id_customer"), QStringLiteral("lastname"),
                                            QStringLiteral("firstname"), QStringLiteral("email"),
                                            QStringLiteral("active"), QStringLiteral("date_add"), champDateValeur,
                                            QStringLiteral("nb_commandes")});
    QList<LigneGrille> lignes;
    lignes.reserve(clients.size());
    for (const Client& c : clients) {
        LigneGrille ligne(champs);
        ligne.definirA(id, c.idClient);
        ligne.definirA(nom, c.nom);
        ligne.definirA(prenom, c.prenom);
        ligne.definirA(email, c.email);
        ligne.definirA(actif, c.active);
        ligne.definirA(date, FormatsVentes::date(c.dateCreation));
        // Microseconds since the epoch, read by the sort key of the registration column in place
        // of the written date.
        ligne.definirA(dateValeur, static_cast<qint64>(c.dateCreation.microsecondesDepuisEpoque()));
        ligne.definirA(commandes, c.nombreCommandes);
        lignes.append(std::move(ligne));
    }
    return lignes;
}

} // namespace ColonnesVentes

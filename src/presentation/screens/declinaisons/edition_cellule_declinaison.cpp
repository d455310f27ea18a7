/*
 * Turns an edit of a combination's cell into a changed product on the page and an event for the
 * products bloc. A grid edit is checked, converted from its column key to a field name, then
 * handed to `modifierDeclinaison`; a date picked in the dialog reaches that same method directly.
 * There the cell is marked as pending, the page's product is replaced by a changed copy, and
 * `ModifierProduitParChamp` is sent with the old and new values as text. The `ChampsDeclinaison`
 * functions hold the conversions between column keys, field names, typed values and text, and keep
 * no state of their own.
 */
#include "presentation/screens/declinaisons/edition_cellule_declinaison.h"

#include "config/enumerations.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/produits_bloc.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/selecteur_date.h"

#include <QLocale>
#include <QSet>
#include <QWidget>

namespace {

// Put before the field name both in the cell key and in the event's `champ`, so "prixAjout"
// travels as "declinaison_prixAjout" in both and the two have to change together.
const QString prefixeChampDeclinaison = QStringLiteral("declinaison_");
const QString colonneIdDeclinaison = QStringLiteral("id_declinaison");

// These are column keys, not field names: "quantity" is found here, "stock" is not. Look a key up
// before it goes through `champDeColonne`.
const QSet<QString>& colonnesEntieresDeclinaison()
{
    static const QSet<QString> cles{QStringLiteral("quantity"), QStringLiteral("minimal_quantity"),
                                    QStringLiteral("low_stock_threshold")};
    return cles;
}

const QSet<QString>& colonnesDecimalesDeclinaison()
{
    static const QSet<QString> cles{QStringLiteral("price"), QStringLiteral("wholesale_price"), QStringLiteral("ecotax"),
                                    QStringLiteral("unit_price_impact"), QStringLiteral("weight")};
    return cles;
}

// Keeps the day and drops the time. A missing date gives an empty text, which `appliquer` reads
// back as no date.
QString texteDateDeclinaison(const std::optional<DateHeure>& date)
{
    if (!date)
        return {};
    return ChampsDeclinaison::texteDate(QDate(date->annee(), date->mois(), date->jour()));
}

} // namespace

// A key absent from the table is returned unchanged, which suits columns whose key is already the
// field name, such as "reference", "ean13" or "ecotax". A new column with a differing field name
// needs an entry here, otherwise `texteChamp` and `appliquer` won't recognise it.
QString ChampsDeclinaison::champDeColonne(const QString& cle)
{
    static const QHash<QString, QString> champs{
        {QStringLiteral("price"), QStringLiteral("prixAjout")},
        {QStringLiteral("wholesale_price"), QStringLiteral("prixAchat")},
        {QStringLiteral("unit_price_impact"), QStringLiteral("impactPrixUnitaire")},
        {QStringLiteral("weight"), QStringLiteral("poids")},
        {QStringLiteral("quantity"), QStringLiteral("stock")},
        {QStringLiteral("minimal_quantity"), QStringLiteral("quantiteMinimale")},
        {QStringLiteral("low_stock_threshold"), QStringLiteral("seuilStockBas")},
        {QStringLiteral("low_stock_alert"), QStringLiteral("alerteStockBas")},
        {QStringLiteral("supplier_reference"), QStringLiteral("referenceFournisseur")},
        {QStringLiteral("location"), QStringLiteral("emplacement")},
        {QStringLiteral("available_date"), QStringLiteral("dateDisponibilite")}};
    return champs.value(cle, cle);
}

// Gives the text form used for pending values and events. Booleans become "1" or "0", which
// `appliquer` can read back.
QString ChampsDeclinaison::texte(const QVariant& valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Bool:
        return valeur.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest precision writes the fewest digits that still read back as the same double,
        // with a point whatever the locale: 0.1 gives "0.1" and not a long tail of digits.
        return QString::number(valeur.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return valeur.toString();
    }
}

// Looks up a reader by field name and passes its value through `texte`, so the old value of an
// edit has the same form as the new one. An unknown field gives an empty text.
QString ChampsDeclinaison::texteChamp(const DeclinaisonProduit& d, const QString& champ)
{
    static const QHash<QString, std::function<QVariant(const DeclinaisonProduit&)>> lecteurs{
        {QStringLiteral("reference"), [](const DeclinaisonProduit& x) { return QVariant(x.reference); }},
        {QStringLiteral("ean13"), [](const DeclinaisonProduit& x) { return QVariant(x.ean13); }},
        {QStringLiteral("upc"), [](const DeclinaisonProduit& x) { return QVariant(x.upc); }},
        {QStringLiteral("isbn"), [](const DeclinaisonProduit& x) { return QVariant(x.isbn); }},
        {QStringLiteral("mpn"), [](const DeclinaisonProduit& x) { return QVariant(x.mpn); }},
        {QStringLiteral("referenceFournisseur"), [](const DeclinaisonProduit& x) { return QVariant(x.referenceFournisseur); }},
        {QStringLiteral("emplacement"), [](const DeclinaisonProduit& x) { return QVariant(x.emplacement); }},
        {QStringLiteral("prixAjout"), [](const DeclinaisonProduit& x) { return QVariant(x.prixAjout); }},
        {QStringLiteral("prixAchat"), [](const DeclinaisonProduit& x) { return QVariant(x.prixAchat); }},
        {QStringLiteral("poids"), [](const DeclinaisonProduit& x) { return QVariant(x.poids); }},
        {QStringLiteral("ecotax"), [](const DeclinaisonProduit& x) { return QVariant(x.ecotax); }},
        {QStringLiteral("impactPrixUnitaire"), [](const DeclinaisonProduit& x) { return QVariant(x.impactPrixUnitaire); }},
        {QStringLiteral("stock"), [](const DeclinaisonProduit& x) { return QVariant(x.stock); }},
        {QStringLiteral("quantiteMinimale"), [](const DeclinaisonProduit& x) { return QVariant(x.quantiteMinimale); }},
        {QStringLiteral("seuilStockBas"), [](const DeclinaisonProduit& x) { return QVariant(x.seuilStockBas); }},
        {QStringLiteral("alerteStockBas"), [](const DeclinaisonProduit& x) { return QVariant(x.alerteStockBas); }},
        {QStringLiteral("estParDefaut"), [](const DeclinaisonProduit& x) { return QVariant(x.estParDefaut); }},
        {QStringLiteral("dateDisponibilite"),
         [](const DeclinaisonProduit& x) { return QVariant(texteDateDeclinaison(x.dateDisponibilite)); }}};
    const auto lecteur = lecteurs.constFind(champ);
    return lecteur == lecteurs.constEnd() ? QString() : texte((*lecteur)(d));
}

// Works on its own copy of the combination and returns it. A field found in none of the tables or
// branches leaves that copy unchanged.
DeclinaisonProduit ChampsDeclinaison::appliquer(DeclinaisonProduit d, const QString& champ, const QString& texte)
{
    // Unreadable text keeps the number already there rather than writing zero. The integer version
    // does the same: " 12 " is trimmed and stored as 12, while an empty text changes nothing.
    const auto decimal = [&texte](double& cible) { cible = HelperScreen::lireDecimal(texte).value_or(cible); };
    const auto entier = [&texte](qint64& cible) {
        bool ok = false;
        const qint64 valeur = texte.trimmed().toLongLong(&ok);
        if (ok)
            cible = valeur;
    };
    // Maps field names to member pointers, so one assignment serves every field of a type. A field
    // belongs in a single table, since the chain below stops at the first match.
    static const QHash<QString, QString DeclinaisonProduit::*> textes{
        {QStringLiteral("reference"), &DeclinaisonProduit::reference},
        {QStringLiteral("ean13"), &DeclinaisonProduit::ean13},
        {QStringLiteral("upc"), &DeclinaisonProduit::upc},
        {QStringLiteral("isbn"), &DeclinaisonProduit::isbn},
        {QStringLiteral("mpn"), &DeclinaisonProduit::mpn},
        {QStringLiteral("referenceFournisseur"), &DeclinaisonProduit::referenceFournisseur},
        {QStringLiteral("emplacement"), &DeclinaisonProduit::emplacement}};
    static const QHash<QString, double DeclinaisonProduit::*> decimaux{
        {QStringLiteral("prixAjout"), &DeclinaisonProduit::prixAjout},
        {QStringLiteral("prixAchat"), &DeclinaisonProduit::prixAchat},
        {QStringLiteral("poids"), &DeclinaisonProduit::poids},
        {QStringLiteral("ecotax"), &DeclinaisonProduit::ecotax},
        {QStringLiteral("impactPrixUnitaire"), &DeclinaisonProduit::impactPrixUnitaire}};
    static const QHash<QString, qint64 DeclinaisonProduit::*> entiers{
        {QStringLiteral("stock"), &DeclinaisonProduit::stock},
        {QStringLiteral("quantiteMinimale"), &DeclinaisonProduit::quantiteMinimale},
        {QStringLiteral("seuilStockBas"), &DeclinaisonProduit::seuilStockBas}};
    if (const auto t = textes.constFind(champ); t != textes.constEnd())
        d.*(*t) = texte;
    else if (const auto x = decimaux.constFind(champ); x != decimaux.constEnd())
        decimal(d.*(*x));
    else if (const auto e = entiers.constFind(champ); e != entiers.constEnd())
        entier(d.*(*e));
    else if (champ == QLatin1String("alerteStockBas"))
        d.alerteStockBas = texte == QLatin1String("1") || texte == QLatin1String("true");
    else if (champ == QLatin1String("dateDisponibilite"))
        d.dateDisponibilite = texte.isEmpty() || texte == QLatin1String("0000-00-00") ? std::nullopt : DateHeure::lire(texte);
    return d;
}

// Takes the column key, not the field name. Unreadable text in a numeric column becomes 0 here,
// unlike in `appliquer`, which is why `gererModificationCellule` validates the text first.
QVariant ChampsDeclinaison::valeurSaisie(const QString& cle, const QString& texte)
{
    if (colonnesEntieresDeclinaison().contains(cle))
        return texte.trimmed().toLongLong();
    if (colonnesDecimalesDeclinaison().contains(cle))
        return HelperScreen::lireDecimal(texte).value_or(0.0);
    return texte;
}

// Picks the day the calendar opens on. An empty cell, a "-" or a text that is no real date falls
// back to `aujourdhui`.
QDate ChampsDeclinaison::dateDepart(const QString& affiche, QDate aujourdhui)
{
    const QString t = affiche.trimmed();
    if (t.isEmpty() || t == QLatin1String("-"))
        return aujourdhui;
    QDate date = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    // The second attempt reads only the first ten characters, so "2024-03-05 10:30:00" is read as
    // "2024-03-05". A "0000-00-00" is not a valid date and ends up as today.
    if (!date.isValid())
        date = QDate::fromString(t.left(10), Qt::ISODate);
    return date.isValid() ? date : aujourdhui;
}

// An invalid date gives an empty text, which `appliquer` takes as clearing the date.
QString ChampsDeclinaison::texteDate(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

EditionCelluleDeclinaison::EditionCelluleDeclinaison(Page page, QObject* parent)
    : QObject(parent), _page(std::move(page))
{
}

// The key must be built identically wherever a cell is marked or looked up; the product id, the
// prefixed field and the combination id all take part in it.
QString EditionCelluleDeclinaison::cleCellule(qint64 idProduit, qint64 idDeclinaison, const QString& champ)
{
    return HelperScreen::genererCleCellule(TypeEntite::produit, idProduit, prefixeChampDeclinaison + champ, idDeclinaison);
}

QString EditionCelluleDeclinaison::cleCellule(qint64 idDeclinaison, const QString& champ) const
{
    return cleCellule(_page.produit().idProduit, idDeclinaison, champ);
}

// Entry point for edits made in the grid. An edit whose text is the same as before, or whose row
// matches no combination of the current product, is dropped without any message.
void EditionCelluleDeclinaison::gererModificationCellule(const ChangementCellule& changement)
{
    const qint64 id = changement.ligne.value(colonneIdDeclinaison).toLongLong();
    const QString& cle = changement.champ;
    QString texte = ModeleGrille::texteValeur(changement.nouvelleValeur);
    if (texte == ModeleGrille::texteValeur(changement.ancienneValeur) || !_declinaison(id))
        return;
    if (const std::optional<QString> refus = HelperScreen::validerValeurNumerique(cle, texte, _page.estModeApi)) {
        HelperScreen::afficherSnackBarWarning(_page.page, *refus);
        // The refused text leaves the cell: nothing was recorded.
        if (_page.ecrireCellule)
            _page.ecrireCellule(id, cle, changement.ancienneValeur);
        return;
    }
    QVariant valeur = ChampsDeclinaison::valeurSaisie(cle, texte);
    if (const std::optional<QString> normalise = HelperScreen::normaliserIdentifiantProduit(cle, texte, _page.estModeApi))
        valeur = *normalise;
    // The cell holds what is sent: "12,5" as the number 12.5, a short ISBN padded.
    if (_page.ecrireCellule && (valeur.typeId() != changement.nouvelleValeur.typeId() || valeur != changement.nouvelleValeur))
        _page.ecrireCellule(id, cle, valeur);
    modifierDeclinaison(id, ChampsDeclinaison::champDeColonne(cle), valeur);
}

// Takes the field name, not the column key, and does not validate numbers. An unknown combination
// is ignored. The `marques` and `ecrireCellule` parts are optional, but `produit`,
// `remplacerProduit` and `produits` are used unchecked, so the page has to provide them.
void EditionCelluleDeclinaison::modifierDeclinaison(qint64 idDeclinaison, const QString& champ, const QVariant& valeur)
{
    const DeclinaisonProduit* declinaison = _declinaison(idDeclinaison);
    if (!declinaison)
        return;
    QString texte = ChampsDeclinaison::texte(valeur);
    // Normalised here too because the date picker and other direct callers do not pass through
    // `gererModificationCellule`.
    if (const std::optional<QString> normalise = HelperScreen::normaliserIdentifiantProduit(champ, texte, _page.estModeApi))
        texte = *normalise;
    // Read before `remplacerProduit`, while `declinaison` still points at the combination as it
    // was before the edit.
    const QString ancien = ChampsDeclinaison::texteChamp(*declinaison, champ);

    // Pending first: a pending text is kept only for a pending key.
    const QString cle = cleCellule(idDeclinaison, champ);
    if (_page.marques) {
        _page.marques->ajouterCleOptimiste(cle);
        _page.marques->definirValeurEnAttente(cle, texte);
    }
    Produit copie = _page.produit();
    for (DeclinaisonProduit& d : copie.declinaisons) {
        if (d.idDeclinaison != idDeclinaison)
            continue;
        d = ChampsDeclinaison::appliquer(d, champ, texte);
        // The final price and the total weight derive from the impacts: they follow at once.
        if (_page.ecrireCellule && (champ == QLatin1String("prixAjout") || champ == QLatin1String("poids"))) {
            // With a product price of 20 and a new impact of 2.5, the cell shows 22.5. The sum
            // uses `d` after `appliquer`, so it follows the value actually stored.
            _page.ecrireCellule(idDeclinaison, QStringLiteral("final_price"), copie.prix + d.prixAjout);
            _page.ecrireCellule(idDeclinaison, QStringLiteral("final_weight"), copie.poids + d.poids);
        }
    }
    // Saved now because `copie` is moved away on the next line and must not be read afterwards.
    const qint64 idProduit = copie.idProduit;
    // The page gets the new product before the event is sent, so a following edit starts from this
    // value and does not undo it.
    _page.remplacerProduit(std::move(copie));
    _page.produits->add(ModifierProduitParChamp{.idProduit = idProduit,
                                                .champ = prefixeChampDeclinaison + champ,
                                                .ancienneValeur = QVariant(ancien),
                                                .nouvelleValeur = QVariant(texte),
                                                .idDeclinaison = idDeclinaison});
}

// The dialog runs in a detached coroutine, so this returns without waiting for the choice.
void EditionCelluleDeclinaison::ouvrirDatePicker(qint64 idDeclinaison, const QString& texteAffiche)
{
    const QDate depart = ChampsDeclinaison::dateDepart(texteAffiche, QDate::currentDate());
    demarrerDetache(_choisirDate(QPointer<EditionCelluleDeclinaison>(this), idDeclinaison, depart));
}

// Receives a guarded pointer instead of relying on `this`, since the object can be destroyed while
// the dialog is open.
QCoro::Task<> EditionCelluleDeclinaison::_choisirDate(QPointer<EditionCelluleDeclinaison> moi, qint64 idDeclinaison,
                                                      QDate depart)
{
    if (moi->_page.dialogueOuvert)
        moi->_page.dialogueOuvert(true);
    const QPointer<QWidget> page(moi->_page.page);
    const QString titre = traduire(QStringLiteral("produits.champs_declinaison.date_disponibilite"));
    const std::optional<QLocale> francais = QLocale(QLocale::French, QLocale::France);
    const std::optional<QDate> choisie = co_await choisirDate(page, titre, premierJour(), depart, dernierJour(), francais);
    // Nothing of `moi` may be touched after the wait before this test. A destroyed object ends the
    // coroutine here and the chosen date is dropped.
    if (!moi)
        co_return;
    // Runs on a cancelled dialog too, so the flag raised before the wait is lowered in both cases;
    // only a chosen date goes on to `modifierDeclinaison`.
    if (moi->_page.dialogueOuvert)
        moi->_page.dialogueOuvert(false);
    if (choisie)
        moi->modifierDeclinaison(idDeclinaison, QStringLiteral("dateDisponibilite"), ChampsDeclinaison::texteDate(*choisie));
}

// The result points into the page's current product, so use it before that product is replaced and
// do not store it. Null means that the combination is not in it.
const DeclinaisonProduit* EditionCelluleDeclinaison::_declinaison(qint64 idDeclinaison) const
{
    for (const DeclinaisonProduit& d : _page.produit().declinaisons) {
        if (d.idDeclinaison == idDeclinaison)
            return &d;
    }
    return nullptr;
}

// Combination rows of HelperImportEntites: the combination a row describes, matched by its
// codes or its attribute values, or created from them (missing groups and values created on
// the way), then the row's values written as journalled field changes of the product.
#include "services/utils/helper_import_entites.h"

#include "entites/groupe_attribut.h"
#include "entites/produit.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/traductions.h"
#include "services/data_management/service_attributs.h"
#include "services/data_management/service_produits.h"
#include "services/utils/service_debug.h"

namespace {

// Blank items vanish before the caller compares sizes: "Taille, ,Couleur" gives two items and
// pairs with two values.
QStringList elementsColonne(const QString& texte)
{
    QStringList liste;
    for (const QString& element : texte.split(u',')) {
        const QString coupe = element.trimmed();
        if (!coupe.isEmpty())
            liste.append(coupe);
    }
    return liste;
}

// Position of an item's part at the given index: "Taille:select:3" with index 2 gives 3. A missing
// part or one that is no whole number gives 0.
qint64 positionElement(const QStringList& parties, qsizetype index)
{
    if (parties.size() <= index)
        return 0;
    bool ok = false;
    const qint64 n = parties[index].trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Row key → field change, in the order the changes are recorded.
const QList<std::pair<QString, QString>>& champsDeclinaison()
{
    static const QList<std::pair<QString, QString>> champs{
        {QStringLiteral("reference"), QStringLiteral("declinaison_reference")},
        {QStringLiteral("ean13"), QStringLiteral("declinaison_ean13")},
        {QStringLiteral("upc"), QStringLiteral("declinaison_upc")},
        {QStringLiteral("prixAchat"), QStringLiteral("declinaison_prixAchat")},
        {QStringLiteral("impactPrix"), QStringLiteral("declinaison_prixAjout")},
        {QStringLiteral("stock"), QStringLiteral("declinaison_stock")},
        {QStringLiteral("quantiteMinimale"), QStringLiteral("declinaison_quantiteMinimale")},
        {QStringLiteral("impactPoids"), QStringLiteral("declinaison_poids")},
        {QStringLiteral("ecotax"), QStringLiteral("declinaison_ecotax")},
        {QStringLiteral("parDefaut"), QStringLiteral("declinaison_estParDefaut")},
    };
    return champs;
}

// Names are compared without regard to case, so "ROUGE" in a row finds the existing "Rouge"
// instead of creating a second value.
bool memeTexte(const QString& a, const QString& b)
{
    return a.toLower() == b.toLower();
}

} // namespace

// Pairs the two columns item by item, "group[:type[:position]]" with "value[:position]". For
// instance "Taille,Couleur:color:2" with "M,Rouge:1" gives Taille/M and Couleur/Rouge. Groups and
// values that are not found are created through the service, so calling this can write to the
// shop.
QCoro::Task<QList<AttributProduit>> HelperImportEntites::_parserAttributsDeclinaison(DonneesImportLigne ligne)
{
    const QString colonneAttributs = _texte(ligne[QStringLiteral("attribut")]).value_or(QString());
    const QString colonneValeurs = _texte(ligne[QStringLiteral("valeur")]).value_or(QString());
    // An empty list is not an error here: the caller can still match the combination by its codes.
    if (colonneAttributs.isEmpty() || colonneValeurs.isEmpty())
        co_return QList<AttributProduit>();
    const QStringList attributs = elementsColonne(colonneAttributs);
    const QStringList valeurs = elementsColonne(colonneValeurs);
    // Checked before anything is read or created: a row that cannot pair them creates nothing.
    if (attributs.size() != valeurs.size()) {
        const QString message = traduire(QStringLiteral("import.declinaison_attributs_valeurs_mismatch"),
                                         {{QStringLiteral("attributs"), attributs.size()},
                                          {QStringLiteral("valeurs"), valeurs.size()}});
        _debug->erreur(message, source);
        // Caught in importerDeclinaison, which turns it into a failed result for the row.
        throw ErreurSimple(QStringLiteral("Exception: ") + message);
    }

    const std::shared_ptr<ServiceAttributs> service = obtenirInstance<ServiceAttributs>();
    const ServiceAttributs::OptionsLecture lecture;
    QList<GroupeAttribut> groupes = co_await service->obtenirGroupes(lecture);
    QList<AttributProduit> resultat;
    for (qsizetype i = 0; i < attributs.size(); ++i) {
        // split() returns at least one part, so index 0 is valid even without a ":".
        const QStringList partiesGroupe = attributs[i].split(u':');
        const QStringList partiesValeur = valeurs[i].split(u':');
        const QString nomGroupe = partiesGroupe[0].trimmed();
        QString type = partiesGroupe.size() > 1 ? partiesGroupe[1].trimmed() : QString();
        if (type.isEmpty())
            type = QStringLiteral("select");
        const QString nomValeur = partiesValeur[0].trimmed();
        // A pair with a blank name on either side, such as ":select", is dropped and the other
        // pairs go on.
        if (nomGroupe.isEmpty() || nomValeur.isEmpty())
            continue;

        // The group's main name or its name in one of its languages is enough to match.
        const auto memeGroupe = [&nomGroupe](const GroupeAttribut& g) {
            return memeTexte(g.nomGroupe, nomGroupe)
                   || std::any_of(g.languesGroupe.cbegin(), g.languesGroupe.cend(),
                                  [&nomGroupe](const AttributGroupeLangue& l) { return memeTexte(l.nom, nomGroupe); });
        };
        auto groupe = std::find_if(groupes.begin(), groupes.end(), memeGroupe);
        if (groupe == groupes.end()) {
            // The same name is given twice, and the first argument is true only for the type
            // "color".
            const qint64 idCree = co_await service->ajouterGroupe(type == QLatin1String("color"), nomGroupe, nomGroupe,
                                                                  positionElement(partiesGroupe, 2), type);
            // The forced read brings in the new group. Assigning the list invalidates the earlier
            // iterator, hence the new search, by id this time.
            const ServiceAttributs::OptionsLecture forcee{.forcerSynchronisation = true};
            groupes = co_await service->obtenirGroupes(forcee);
            groupe = std::find_if(groupes.begin(), groupes.end(),
                                  [idCree](const GroupeAttribut& g) { return g.idGroupeAttribut == idCree; });
            // When the created group is not in the list read back, its pair is left out of the
            // result.
            if (groupe == groupes.end())
                continue;
        }

        const auto memeValeur = [&nomValeur](const ValeurAttribut& v) {
            return memeTexte(v.nom, nomValeur)
                   || std::any_of(v.languesValeur.cbegin(), v.languesValeur.cend(),
                                  [&nomValeur](const ValeurAttributLangue& l) { return memeTexte(l.nom, nomValeur); });
        };
        AttributProduit attribut;
        attribut.idGroupeAttribut = groupe->idGroupeAttribut;
        // Copied now, before the group may be overwritten further down.
        attribut.nomGroupeAttribut = groupe->nomGroupe;
        if (const auto valeur = std::find_if(groupe->valeurs.cbegin(), groupe->valeurs.cend(), memeValeur);
            valeur != groupe->valeurs.cend()) {
            attribut.idAttribut = valeur->idValeurAttribut;
            attribut.nomAttribut = valeur->nom;
        } else {
            const std::optional<QString> sansCouleur;
            // The list of groups belongs to this coroutine, so the iterator into it stays valid
            // while the call is awaited.
            const ServiceAttributs::ValeurAjoutee ajoutee = co_await service->ajouterValeur(
                sansCouleur, groupe->idGroupeAttribut, nomValeur, positionElement(partiesValeur, 1));
            attribut.idAttribut = ajoutee.idValeur;
            attribut.nomAttribut = nomValeur;
            // Later items of the row see the new value.
            if (ajoutee.groupeModifie)
                *groupe = *ajoutee.groupeModifie;
        }
        resultat.append(attribut);
    }
    co_return resultat;
}

// Finds the combination by code, then by attributes, and creates it as a last resort; the row's
// values are written afterwards in each case. Whether the row is an update plays no part: the
// match alone decides.
QCoro::Task<ResultatImportLigne> HelperImportEntites::importerDeclinaison(DonneesImportLigne ligne, bool estMiseAJour)
{
    Q_UNUSED(estMiseAJour)
    try {
        const std::optional<qint64> idProduit = _parseInt(ligne[QStringLiteral("idProduit")]);
        if (!idProduit) {
            const QString message = traduire(QStringLiteral("import.declinaison_id_produit_requis"));
            _debug->erreur(message, source);
            co_return ResultatImportLigne::echec(message);
        }
        const std::shared_ptr<ServiceProduits> service = obtenirInstance<ServiceProduits>();
        const std::optional<Produit> produit = co_await service->lireProduitParId(*idProduit);
        if (!produit) {
            const QString message =
                traduire(QStringLiteral("import.declinaison_produit_introuvable"), {{QStringLiteral("id"), *idProduit}});
            _debug->erreur(message, source);
            co_return ResultatImportLigne::echec(message);
        }
        // Done before the match by code. A mismatch between the two columns therefore fails the
        // row even when a code would have matched, and missing groups or values are created even
        // for a combination found by its code.
        const QList<AttributProduit> attributs = co_await _parserAttributsDeclinaison(ligne);

        // The codes first, in the product's order: the first combination either code names.
        const QString reference = _texte(ligne[QStringLiteral("reference")]).value_or(QString());
        const QString ean13 = _texte(ligne[QStringLiteral("ean13")]).value_or(QString());
        std::optional<qint64> idDeclinaison;
        for (const DeclinaisonProduit& d : produit->declinaisons) {
            // Empty codes are excluded, otherwise a row without a reference would match the first
            // combination that has none either. The comparison is exact, case included.
            if ((!reference.isEmpty() && d.reference == reference) || (!ean13.isEmpty() && d.ean13 == ean13)) {
                idDeclinaison = d.idDeclinaison;
                break;
            }
        }
        // Takes the product as a parameter because it runs twice: on the product first read, and
        // on the one read again after a creation.
        const auto memesAttributs = [&attributs](const Produit& p) -> std::optional<qint64> {
            for (const DeclinaisonProduit& d : p.declinaisons) {
                if (_memeCombinaison(d.attributs, attributs))
                    return d.idDeclinaison;
            }
            return std::nullopt;
        };
        // The test for emptiness matters: an empty list would equal a combination that has no
        // attributes.
        if (!idDeclinaison && !attributs.isEmpty())
            idDeclinaison = memesAttributs(*produit);
        if (!idDeclinaison) {
            // With neither a matching code nor attributes there is nothing to build a combination
            // from, so the row fails.
            if (attributs.isEmpty()) {
                const QString message = traduire(QStringLiteral("import.declinaison_aucune_trouvee"),
                                                 {{QStringLiteral("id"), *idProduit}, {QStringLiteral("ref"), reference}});
                _debug->avertissement(message, source);
                co_return ResultatImportLigne::echec(message);
            }
            co_await service->ajouterDeclinaison(attributs, *idProduit);
            // The id is found by reading the product again and looking for the same attributes.
            const std::optional<Produit> relu = co_await service->lireProduitParId(*idProduit);
            if (relu)
                idDeclinaison = memesAttributs(*relu);
            // The combination was requested, but the values cannot be written without its id. The
            // row counts as done, with a warning, and its other cells are not applied.
            if (!idDeclinaison) {
                const QString message =
                    traduire(QStringLiteral("import.declinaison_creee_sans_id"), {{QStringLiteral("id"), *idProduit}});
                _debug->avertissement(message, source);
                co_return ResultatImportLigne::succesAvecAvertissement(message);
            }
        }

        for (const auto& [cle, champ] : champsDeclinaison()) {
            const QString valeur = _texte(ligne[cle]).value_or(QString());
            // A blank cell leaves the field as it is. A "0" is not blank and is written.
            if (valeur.isEmpty())
                continue;
            const std::optional<QString> ancienne;
            // One call per filled cell. If one throws, the calls before it have already been made
            // and the remaining ones are not.
            co_await service->modifierProduitParChamp(champ, *idProduit, valeur, ancienne, idDeclinaison);
        }
        co_return ResultatImportLigne::reussi();
    } catch (...) {
        const QString texte = HelperErreurApi::extraireMessageErreur(std::current_exception());
        _debug->erreur(traduire(QStringLiteral("import.declinaison_echec"), {{QStringLiteral("erreur"), texte}}), source,
                       std::nullopt, texte);
        co_return ResultatImportLigne::echec(texte);
    }
}

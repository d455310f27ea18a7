/*
 * Runs the supplier page on top of the shared catalogue page. The holder's states come in through
 * one subscription, and what the user confirms in the editor goes back as a single add request or
 * as separate field changes. The country list is the state this class adds: the rows are built
 * with it, the country column offers its names, and an edit turns a chosen name back into an id.
 * It is fetched once a list is loaded, and its arrival refreshes the columns. Callbacks and
 * coroutines hold a guarded pointer, since the page can be destroyed while they wait.
 */
#include "presentation/screens/marques_fournisseurs/fournisseurs_screen.h"

#include "config/exceptions.h"
#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/fournisseurs_bloc.h"
#include "presentation/screens/marques_fournisseurs/dialog_ajout_fournisseur.h"
#include "presentation/widgets/dialogs/dialog_import.h"
#include "presentation/widgets/grille/cles_export.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/helper_dialog.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/screens/marques_fournisseurs/page_catalogue_impl.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_fournisseurs.h"
#include "services/data_management/service_pays.h"
#include "services/utils/helper_import_entites.h"
#include "services/utils/resultat_import_ligne.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_export.h"
#include "services/utils/service_navigation_web.h"

#include <QPainter>

// Emits the shared page's members for suppliers in this translation unit, which includes their
// bodies through page_catalogue_impl.h. A second explicit instantiation with the same arguments
// elsewhere would break the one-definition rule.
template class PageCatalogue<DescriptionBlocFournisseurs, FournisseursBloc, Fournisseur>;

FournisseursScreen::FournisseursScreen(std::shared_ptr<FournisseursBloc> bloc, QWidget* parent)
    : PageCatalogue(genre(), std::move(bloc), &HelperImportEntites::importerFournisseur, parent),
      _serviceDebug(obtenirInstance<ServiceDebug>()),
      _servicePays(obtenirInstance<ServicePays>())
{
    setObjectName(QStringLiteral("fournisseursScreen"));
    // Subscribing and initialising happen here and not in the base constructor: virtual calls made
    // from now on reach this class's overrides, which they would not while the base is being
    // built. The parameter bloc has been moved from, so only the member _bloc may be used.
    _bloc->ecouter(this, [this](const FournisseursState& etat) { _recevoirEtat(etat); });
    _initialiser();
}

FournisseursScreen::~FournisseursScreen()
{
    // The grid goes while this object is still a whole FournisseursScreen. After this body _pays
    // and the services are destroyed and virtual calls fall back to the base, so a grid callback
    // could no longer count on either.
    _detruireGrille();
}

// Static because the constructor passes its result to the base before any member of the page
// exists; it must not depend on the page's state.
PageMarquesFournisseurs::Genre FournisseursScreen::genre()
{
    // Designated initialisers have to follow the declaration order of Genre, so a new entry goes
    // at its declared place and not at the end. The steps are listed by rising first number, from
    // 0 to 100.
    return Genre{.catalogue = GenreCatalogue::fournisseurs,
                 .typeEntite = TypeEntite::fournisseur,
                 .typeSynchronisation = TypeSynchronisation::fournisseurs,
                 .operationModifier = TypeOperation::modifierFournisseur,
                 .pictogramme = Pictogramme::immeuble,
                 .cleTitre = QStringLiteral("fournisseurs.gestion_titre"),
                 .cleAjouter = QStringLiteral("commun.ajouter_fournisseur"),
                 .cleSupprimer = QStringLiteral("fournisseurs.menu_supprimer"),
                 .cleSupprimerMultiple = QStringLiteral("fournisseurs.menu_supprimer_multiple"),
                 .cleOuvrirSite = QStringLiteral("fournisseurs.ouvrir_page_fournisseurs"),
                 .valeurOuvrir = QStringLiteral("ouvrir_fournisseur"),
                 .cleMenuOuvrir = QStringLiteral("fournisseurs.menu_ouvrir_fournisseur"),
                 .valeurModifier = QStringLiteral("modifier_fournisseur"),
                 .cleMenuModifier = QStringLiteral("fournisseurs.menu_modifier_fournisseur"),
                 .typeImport = TypeEntiteImport::fournisseurs,
                 .cleLibelleImport = QStringLiteral("commun.fournisseurs"),
                 .erreurSiListeNonOuverte = true,
                 .cleCompteur = QStringLiteral("fournisseurs.compteur"),
                 .cleAucun = QStringLiteral("fournisseurs.aucun_fournisseur"),
                 .cleEntite = QStringLiteral("commun.entites.fournisseur"),
                 .cleEtatVide = QStringLiteral("fournisseurs.etat_vide_description"),
                 .cleChargement = QStringLiteral("messages_synchronisation.chargement_fournisseurs"),
                 .typeAjoute = QStringLiteral("fournisseur"),
                 .typeCharges = QStringLiteral("fournisseurs"),
                 .source = QStringLiteral("FournisseursScreen"),
                 .etapes = {{0, "sync_etapes.connexion", Pictogramme::wifi},
                            {10, "sync_etapes.pays", Pictogramme::globe},
                            {30, "commun.fournisseurs", Pictogramme::immeuble},
                            {60, "sync_etapes.traductions", Pictogramme::traduction},
                            {80, "commun.adresses", Pictogramme::localisation},
                            {90, "sync_etapes.sauvegarde", Pictogramme::sauvegarder},
                            {100, "sync_etapes.termine", Pictogramme::succes}}};
}

QList<LigneGrille> FournisseursScreen::_lignes(qint64 idLangue) const
{
    // Rows depend on both lists: those converted before the countries arrive were given an empty
    // _pays.
    return ColonnesMarquesFournisseurs::convertirFournisseursEnRows(_entites, idLangue, _pays);
}

bool FournisseursScreen::_habillerColonne(const DefinitionColonneCatalogue& d, OptionsColonne& options)
{
    // Only the country column gets special treatment; false leaves the options of the others as
    // they came in.
    if (d.dessin != DessinColonne::pays)
        return false;
    options.type = TypeColonne::selection;
    options.choix.append({QStringLiteral("-"), QStringLiteral("-")});
    // The name serves as both halves of a choice, so an edited cell yields a name and not an id;
    // _preparerModification does the conversion. The choices are a snapshot of _pays, which is why
    // _chargerPays has the columns updated when the countries arrive.
    for (const Pays& p : std::as_const(_pays))
        options.choix.append({p.nom, p.nom});
    options.rechercheChoix = true;
    options.indiceRecherche = traduire(QStringLiteral("recherche.placeholder"));
    RenduCellule rendu;
    rendu.editable = true;
    rendu.peindre = [](QPainter& peintre, const ContexteCellule& c) {
        const QString texte = c.valeur.toString();
        QFont f = peintre.font();
        f.setPixelSize(13);
        peintre.setFont(f);
        // Keeps 8 pixels free on each side: a cell 120 wide leaves 104 for the text. The eliding
        // below measures with the same 13-pixel font that is set on the painter, otherwise the cut
        // text could overflow or be shortened too early.
        const QRect zone = c.zone.adjusted(8, 0, -8, 0);
        peintre.drawText(zone, Qt::AlignCenter | Qt::TextSingleLine,
                         QFontMetrics(f).elidedText(texte.isEmpty() ? QStringLiteral("-") : texte, Qt::ElideRight, zone.width()));
    };
    options.renderer = std::move(rendu);
    // The key callback is stored with the column options and may be called when the page is gone;
    // it then returns an empty key instead of reaching into a destroyed object.
    QPointer<FournisseursScreen> moi(this);
    // The renderer has to be in place before this call, because the options are moved into the
    // wrapper and replaced by what it returns.
    options = HelperScreen::wrapperCelluleCombinee(std::move(options), marquesCellules(), [moi](const LigneGrille& ligne) {
        return moi ? moi->_cleCellule(idDeLigne(ligne), QStringLiteral("pays")) : QString();
    });
    return true;
}

void FournisseursScreen::_preparerModification(qint64 id, const QString& champ, QVariant& ancienne, QVariant& nouvelle) const
{
    // Other fields pass through with both values untouched.
    if (champ != QLatin1String("pays"))
        return;
    // The holder takes country ids: the former one as text ("" without one), which a rollback
    // writes back, and the chosen one (0 for "-" or a name no country has).
    const Fournisseur* fournisseur = _trouverParId(id);
    const std::optional<qint64> ancien = fournisseur ? fournisseur->idPays() : std::nullopt;
    ancienne = ancien ? QString::number(*ancien) : QString();
    const QString texte = nouvelle.toString();
    qint64 idPays = 0;
    if (!texte.isEmpty() && texte != QLatin1String("-")) {
        // The match is exact and case-sensitive, and the first of two countries with the same name
        // wins. If _pays holds France with id 8, "France" leaves as "8", while "france" finds
        // nothing and leaves as "0".
        for (const Pays& p : _pays) {
            if (p.nom == texte) {
                idPays = p.idPays;
                break;
            }
        }
    }
    nouvelle = QString::number(idPays);
}

void FournisseursScreen::_avantListeChargee()
{
    // Called again for later lists, so a filled list or a running request must stop it. An empty
    // _pays after a failure lets the next list start a new attempt.
    if (_pays.isEmpty() && !_chargementPays)
        demarrerDetache(_chargerPays(QPointer<FournisseursScreen>(this)));
}

QCoro::Task<> FournisseursScreen::_chargerPays(QPointer<FournisseursScreen> page)
{
    // A QCoro task runs at once up to its first suspension, so the page is still there and the
    // flag is set before _avantListeChargee gets control back. That closes the gap in which a
    // second request could start.
    page->_chargementPays = true;
    // Copies of the shared pointers keep both services usable after the wait, even if the page and
    // its own pointers have gone.
    const std::shared_ptr<ServicePays> service = page->_servicePays;
    const std::shared_ptr<ServiceDebug> debug = page->_serviceDebug;
    std::optional<QString> echec;
    QList<Pays> pays;
    try {
        pays = co_await service->obtenirPays();
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // Logged before the page is tested, so a failure is recorded even when the page was closed
    // during the request.
    if (echec) {
        // The country column stays without names; the next loaded list tries again.
        debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_pays"), {{QStringLiteral("erreur"), *echec}}),
                      QStringLiteral("FournisseursScreen"), *echec);
    }
    // From the wait onwards the page may be null; nothing of it can be touched before this test.
    if (!page)
        co_return;
    // Reset on failure too, otherwise _avantListeChargee would see a request running for ever and
    // not try again.
    page->_chargementPays = false;
    if (echec)
        co_return;
    page->_pays = pays;
    // Columns are refreshed only over a loaded list with at least one supplier. In another state
    // the countries are just stored in _pays.
    const EtatCatalogue etat = page->_etatCourant();
    if (etat.genre == EtatCatalogue::Genre::chargees && etat.nombre > 0)
        page->_mettreAJourColonnes();
}

// --- Editor ---

void FournisseursScreen::_ouvrirDialogueAjout()
{
    // One editor at a time: a second request while a dialog is open is dropped.
    if (_dialogueOuvert)
        return;
    QPointer<FournisseursScreen> moi(this);
    _afficherDialogue(new DialogAjoutFournisseur({.onSauvegarder =
                                                      [moi](QVariantMap resultat) {
                                                          if (moi)
                                                              moi->_gererAjoutFournisseur(resultat);
                                                      },
                                                  .onAnnuler = [] {},
                                                  .langue = _configuration->lireLangueSelectionnee()},
                                                 this));
}

void FournisseursScreen::_ouvrirDialogueModification(qint64 id)
{
    // The holder's list: the page's copy may not hold the last save yet.
    const std::optional<Fournisseur> fournisseur = _entiteCourante(id);
    // Nothing opens for a supplier the holder no longer has.
    if (_dialogueOuvert || !fournisseur)
        return;
    QPointer<FournisseursScreen> moi(this);
    // The dialog edits a copy, and the callback keeps only the id: on saving,
    // _gererModificationFournisseur fetches the supplier again and compares with its values at
    // that moment.
    _afficherDialogue(new DialogAjoutFournisseur({.fournisseur = *fournisseur,
                                                  .onSauvegarder =
                                                      [moi, id](QVariantMap resultat) {
                                                          if (moi)
                                                              moi->_gererModificationFournisseur(id, resultat);
                                                      },
                                                  .onAnnuler = [] {},
                                                  .langue = _configuration->lireLangueSelectionnee()},
                                                 this));
}

void FournisseursScreen::_gererAjoutFournisseur(const QVariantMap& resultat)
{
    // A result without an "active" entry creates an active supplier.
    AjouterFournisseur ajout{.nom = resultat.value(QStringLiteral("nom")).toString(),
                             .active = resultat.value(QStringLiteral("active"), true).toBool()};
    const QVariant description = resultat.value(QStringLiteral("description"));
    // An absent or null description leaves the request's default, which keeps it distinct from a
    // description given as empty text.
    if (description.isValid() && !description.isNull())
        ajout.description = description.toString();
    const QVariantList traductions = resultat.value(QStringLiteral("traductions")).toList();
    if (!traductions.isEmpty()) {
        QList<FournisseurLangue> langues;
        const auto texte = [](const QVariantMap& m, const char* cle) {
            return HelperDialog::texteOptionnel(m.value(QString::fromLatin1(cle)));
        };
        for (const QVariant& entree : traductions) {
            const QVariantMap m = entree.toMap();
            // The supplier has no id before it is created, hence 0 in each translation.
            langues.append({.idFournisseur = 0,
                            .idLangue = m.value(QStringLiteral("id_langue")).toLongLong(),
                            .description = texte(m, "description"),
                            .metaTitre = texte(m, "meta_titre"),
                            .metaMotsCles = texte(m, "meta_mots_cles"),
                            .metaDescription = texte(m, "meta_description")});
        }
        ajout.traductions = langues;
    }
    const QVariant boutiques = resultat.value(QStringLiteral("boutiques_ids"));
    // Only a missing entry is skipped; a shop list that is present but empty is still passed on.
    if (boutiques.isValid())
        ajout.boutiquesIds = HelperDialog::lireIds(boutiques);
    // The address is taken as a block: once the entry exists all five fields are assigned, and a
    // missing part becomes 0 for the country or empty text for the others.
    if (resultat.contains(QStringLiteral("adresse"))) {
        const QVariantMap adresse = resultat.value(QStringLiteral("adresse")).toMap();
        ajout.idPays = adresse.value(QStringLiteral("id_pays")).toLongLong();
        ajout.ville = adresse.value(QStringLiteral("ville")).toString();
        ajout.adresse = adresse.value(QStringLiteral("adresse")).toString();
        ajout.codePostal = adresse.value(QStringLiteral("code_postal")).toString();
        ajout.telephone = adresse.value(QStringLiteral("telephone")).toString();
    }
    _bloc->add(std::move(ajout));
}

void FournisseursScreen::_gererModificationFournisseur(qint64 id, const QVariantMap& resultat)
{
    // Read again because the supplier may have changed or disappeared while the dialog was open;
    // if it has gone, nothing is sent.
    const std::optional<Fournisseur> courant = _entiteCourante(id);
    if (!courant)
        return;
    const Fournisseur& f = *courant;
    _envoyerChangementsResultat(id, resultat, f.nom, f.active, f.shopIds);
    if (resultat.contains(QStringLiteral("adresse"))) {
        const QVariantMap adresse = resultat.value(QStringLiteral("adresse")).toMap();
        const std::optional<Adresse> a = f.lireAdressePrincipale();
        // City and street: "-" stands for an empty entry and is not sent; postcode and phone are.
        const auto comparer = [&](const char* cle, const char* champ, const QString& ancien, bool tiretVide) {
            // With the former city "Lyon", a new "-" sends nothing, whereas a former postcode
            // "69001" changed to "-" is sent. An unchanged value is dropped by the last test.
            const QString nouveau = adresse.value(QString::fromLatin1(cle)).toString();
            if (nouveau.isEmpty() || (tiretVide && nouveau == QLatin1String("-")) || nouveau == ancien)
                return;
            _envoyerModification(id, QString::fromLatin1(champ), ancien, nouveau, std::nullopt);
        };
        // The first name is the key in the dialog's result, the second the field name sent to the
        // holder; they differ for the postcode. Without a main address the former values are
        // empty, so a first real entry counts as a change.
        comparer("ville", "ville", a ? a->city : QString(), true);
        comparer("adresse", "adresse", a ? a->address1 : QString(), true);
        comparer("code_postal", "codePostal", a ? a->postcode.value_or(QString()) : QString(), false);
        comparer("telephone", "telephone", a ? a->phone.value_or(QString()) : QString(), false);
        const QVariant idPays = adresse.value(QStringLiteral("id_pays"));
        // Ids are compared as numbers. Without a main address the country is sent whatever it is,
        // with empty text as its former value.
        if (idPays.isValid() && (!a || a->idCountry != idPays.toLongLong()))
            _envoyerModification(id, QStringLiteral("pays"), a ? QString::number(a->idCountry) : QString(),
                                 QString::number(idPays.toLongLong()), std::nullopt);
    }
    // The pairs map the dialog's keys to field names, and the lambda returns the former texts
    // under the field names, so both sides must change together. It refers to the local supplier
    // copy and must not be kept after this function returns.
    _envoyerTraductionsResultat(
        id, resultat,
        {{QStringLiteral("description"), QStringLiteral("description")},
         {QStringLiteral("meta_titre"), QStringLiteral("metaTitre")},
         {QStringLiteral("meta_mots_cles"), QStringLiteral("metaMotsCles")},
         {QStringLiteral("meta_description"), QStringLiteral("metaDescription")}},
        [&f](qint64 idLangue) -> std::optional<QHash<QString, QString>> {
            for (const FournisseurLangue& l : f.langues) {
                if (l.idLangue == idLangue)
                    return QHash<QString, QString>{{QStringLiteral("description"), l.description.value_or(QString())},
                                                   {QStringLiteral("metaTitre"), l.metaTitre.value_or(QString())},
                                                   {QStringLiteral("metaMotsCles"), l.metaMotsCles.value_or(QString())},
                                                   {QStringLiteral("metaDescription"), l.metaDescription.value_or(QString())}};
            }
            // Tells the shared code that the supplier has no translation in this language, as
            // opposed to one with empty texts.
            return std::nullopt;
        });
}

// --- Import, export, the shop's pages ---

void FournisseursScreen::_exporter()
{
    // Export starts only from a loaded list; in any other state the request is ignored.
    if (std::holds_alternative<FournisseursCharges>(_bloc->etat()))
        demarrerDetache(_lancerExport(QPointer<FournisseursScreen>(this)));
}

QCoro::Task<> FournisseursScreen::_lancerExport(QPointer<FournisseursScreen> page)
{
    const ServiceExport definition = ServiceExport::pourFournisseurs(page->_configuration->lireIdLangueSelectionnee());
    // The shared export takes a pointer to the base page type, hence the second guarded pointer.
    // The reads from page above need no test because they run before the first wait.
    const QPointer<PageCatalogue> typee(page.data());
    co_await _exporterListe(typee, definition, ClesExport::fournisseurs());
}

std::optional<QString> FournisseursScreen::_urlSite(const ServiceNavigationWeb& web, const Serveur& serveur,
                                                    std::optional<qint64> id) const
{
    // No id means the shop's page of all suppliers; an id missing from the page's list gives no
    // address at all.
    if (!id)
        return web.construireUrlPageFournisseurs(serveur);
    const Fournisseur* fournisseur = _trouverParId(*id);
    return fournisseur ? std::optional<QString>(web.construireUrlFournisseur(serveur, *fournisseur)) : std::nullopt;
}

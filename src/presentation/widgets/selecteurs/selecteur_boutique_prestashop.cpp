/*
 * Shows the application's current shop and lets the user change it, or, in read-only mode, shows
 * one given shop as a chip. The editable form reads the list and the stored selection in
 * _chargerBoutiques(), writes a choice through _mettreAJourBoutiqueGlobale() and follows changes
 * made elsewhere by a signal. An empty _boutiqueAffichee means all shops, which the configuration
 * signals as id 0. _redessiner() turns this state into spinner, face or nothing, and is called
 * after each change.
 */
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/selecteurs/chargement_selecteur.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/data_management/service_configuration.h"
#include "services/utils/service_debug.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>

namespace {

// Past this width a shop's name is cut in the menu.
constexpr int largeurNomBoutiqueMenu = 260;

} // namespace

const QString SelecteurBoutiquePrestashop::source = QStringLiteral("SelecteurBoutiquePrestashop");
// Shared with SelecteurBoutiquePopup, so that both controls show all shops by the same mark.
const QString SelecteurBoutiquePrestashop::marqueToutesBoutiques = QString(QChar(0x2217));

SelecteurBoutiquePrestashop::SelecteurBoutiquePrestashop(bool lectureSeule, std::optional<int> idBoutiqueAffichee,
                                                         QWidget* parent)
    : QWidget(parent),
      _lectureSeule(lectureSeule),
      _idBoutiqueAffichee(idBoutiqueAffichee),
      _indicateur(new IndicateurRotatif(QColor(0x32, 0x82, 0xDC), 20, 2)),
      _face(new FaceSelecteur)
{
    ChargementSelecteur::disposerRangee(this, {_indicateur, _face});
    // Without this call the face has no menu and takes no focus, which is what makes the read-only
    // form a plain chip.
    if (!_lectureSeule)
        _face->definirMenu([this](QMenu* menu) { _remplirMenu(menu); }, Qt::AlignRight);
    _redessiner();

    // The read-only form loads once and connects to no signal: its shop is fixed at construction,
    // so a change of the application's selection does not concern it.
    if (_lectureSeule) {
        demarrerDetache(_chargerBoutiquesLectureSeule());
        return;
    }
    ChargementSelecteur::ecouter(
        this, {&GestionnaireConfiguration::boutiquesRechargeesStream, &GestionnaireConfiguration::cacheVideStream},
        [this](bool forcerSync) { return _chargerBoutiques(forcerSync); }, [this] { return _boutiques.isEmpty(); });
    _ecouterChangementsBoutique();
}

QCoro::Task<> SelecteurBoutiquePrestashop::_chargerBoutiques(bool forcerSync)
{
    // Checked after each co_await that precedes a use of the widget, which may have been destroyed
    // in the meantime.
    QPointer<SelecteurBoutiquePrestashop> moi(this);
    const auto configuration = obtenirInstance<GestionnaireConfiguration>();
    const auto debug = obtenirInstance<ServiceDebug>();
    // Each load brings the spinner back. Hiding the face also closes a menu still open on the old
    // list.
    _chargement = true;
    _redessiner();
    bool correction = false;
    std::exception_ptr echec;
    try {
        // A forced read also has the manager reload its list from the refreshed local store.
        QList<Boutique> boutiques;
        if (forcerSync)
            boutiques = co_await obtenirInstance<ServiceConfiguration>()->obtenirBoutiques(true);
        else
            boutiques = co_await configuration->obtenirBoutiques();
        if (!moi)
            co_return;
        // The results stay in local variables until everything is read; a failure on the way
        // leaves the previous list and shop untouched.
        std::optional<Boutique> affichee;
        // With an empty list the stored selection is neither read nor corrected, since no shop can
        // be compared with it.
        if (!boutiques.isEmpty()) {
            const std::optional<int> id = co_await configuration->lireIdBoutiqueSelectionnee();
            if (!moi)
                co_return;
            // No stored id, or 0, leaves `affichee` empty, which is the display for all shops and
            // needs no correction.
            if (id && *id != 0) {
                // With shops 1 and 2 and a stored 5, nothing is found: the face shows all shops
                // and the stored selection is cleared at the end.
                const auto trouvee = std::find_if(boutiques.begin(), boutiques.end(),
                                                  [&](const Boutique& b) { return b.idShop == *id; });
                if (trouvee != boutiques.end())
                    affichee = *trouvee;
                else
                    correction = true;
            }
        }
        // The list and the shop shown change together with no co_await between them, so no drawing
        // can pair a new list with an old shop.
        _boutiques = boutiques;
        _boutiqueAffichee = affichee;
        _chargement = false;
        _redessiner();
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        // The failure is logged even when the widget is gone, as only local values are used; the
        // redraw below does need the widget.
        const QString erreur = texteErreur(echec);
        debug->erreur(traduire(QStringLiteral("multiboutique.erreur_chargement_boutiques"), {{QStringLiteral("erreur"), erreur}}),
                      source, std::nullopt, erreur);
        if (moi) {
            // _boutiques was not replaced, so the face comes back with the shops of the last
            // successful load, if there were at least two.
            _chargement = false;
            _redessiner();
        }
        co_return;
    }
    // A shop that this server does not have (another server's selection) means every shop.
    if (correction)
        co_await _mettreAJourBoutiqueGlobale(std::nullopt);
}

QCoro::Task<> SelecteurBoutiquePrestashop::_chargerBoutiquesLectureSeule()
{
    QPointer<SelecteurBoutiquePrestashop> moi(this);
    try {
        const QList<Boutique> boutiques = co_await obtenirInstance<GestionnaireConfiguration>()->obtenirBoutiques();
        if (moi)
            _boutiques = boutiques;
    } catch (...) {
        // The chip stays hidden; the manager has logged its own failure.
    }
    // Done after a failure too, otherwise the spinner would turn for ever.
    if (moi) {
        _chargement = false;
        _redessiner();
    }
}

void SelecteurBoutiquePrestashop::_selectionnerBoutique(std::optional<Boutique> boutique)
{
    // Choosing the shop already shown writes nothing and logs nothing.
    if (boutique == _boutiqueAffichee)
        return;
    // Set before the write starts, so that the signal it sets off finds the shop already shown and
    // stops there.
    _boutiqueAffichee = boutique;
    _redessiner();
    demarrerDetache(_mettreAJourBoutiqueGlobale(boutique));
    const auto debug = obtenirInstance<ServiceDebug>();
    if (boutique)
        debug->info(traduire(QStringLiteral("multiboutique.boutique_changee"),
                             {{QStringLiteral("nom"), boutique->nom}, {QStringLiteral("id"), QString::number(boutique->idShop)}}),
                    source);
    else
        debug->info(traduire(QStringLiteral("commun.toutes_boutiques_selectionnees")), source);
}

// Touches no instance member after the co_await, so it needs no guard on the widget. Its failures
// are caught and logged here, which lets callers start it detached.
QCoro::Task<> SelecteurBoutiquePrestashop::_mettreAJourBoutiqueGlobale(std::optional<Boutique> boutique)
{
    const auto configuration = obtenirInstance<GestionnaireConfiguration>();
    const auto debug = obtenirInstance<ServiceDebug>();
    std::exception_ptr echec;
    try {
        co_await configuration->definirBoutiqueSelectionnee(boutique);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        const QString erreur = texteErreur(echec);
        debug->erreur(traduire(QStringLiteral("multiboutique.erreur_mise_a_jour_boutique_globale"),
                               {{QStringLiteral("erreur"), erreur}}),
                      source, std::nullopt, erreur);
    }
}

void SelecteurBoutiquePrestashop::_ecouterChangementsBoutique()
{
    // Never writes back: this control's own choices come back here as no-ops.
    connect(obtenirInstance<GestionnaireConfiguration>().get(), &GestionnaireConfiguration::changementBoutiqueStream, this,
            [this](int id) {
                if (id == 0) {
                    // When all shops are already shown there is nothing to redraw.
                    if (_boutiqueAffichee) {
                        _boutiqueAffichee.reset();
                        _redessiner();
                    }
                    return;
                }
                if (_boutiqueAffichee && _boutiqueAffichee->idShop == id)
                    return;
                // An id missing from the list leaves the face as it is; the next load reads the
                // stored selection again and settles it.
                for (const Boutique& b : std::as_const(_boutiques)) {
                    if (b.idShop == id) {
                        _boutiqueAffichee = b;
                        _redessiner();
                        return;
                    }
                }
            });
}

void SelecteurBoutiquePrestashop::_remplirMenu(QMenu* menu)
{
    const QColor encre(0x61, 0x61, 0x61);
    QAction* toutes = menu->addAction(Pictogrammes::icone(Pictogramme::devanture, encre),
                                      texteEntreeMenu(traduire(QStringLiteral("commun.toutes_boutiques")), menu->font()));
    connect(toutes, &QAction::triggered, this, [this] { _selectionnerBoutique(std::nullopt); });
    for (const Boutique& boutique : std::as_const(_boutiques)) {
        // Only the name is cut, so a long one cannot push the id out of sight. texteEntreeMenu()
        // then gets no width and just doubles the "&": shop 3 named "A & B" reads "3 - A && B" in
        // the entry's text.
        const QString libelle = QString::number(boutique.idShop) + QStringLiteral(" - ") +
                                QFontMetrics(menu->font()).elidedText(boutique.nom, Qt::ElideRight, largeurNomBoutiqueMenu);
        QAction* action = menu->addAction(Pictogrammes::icone(Pictogramme::boutique, encre), texteEntreeMenu(libelle, menu->font()));
        // The shop is captured by value: a load may replace _boutiques while the menu is open, and
        // a reference would then dangle.
        connect(action, &QAction::triggered, this, [this, boutique] { _selectionnerBoutique(boutique); });
    }
}

void SelecteurBoutiquePrestashop::_redessiner()
{
    bool indicateur = false;
    bool face = false;
    if (_lectureSeule) {
        // Without a shop to show, the read-only form stays empty, spinner included.
        if (_idBoutiqueAffichee.value_or(0) != 0) {
            indicateur = _chargement;
            face = !_chargement && _boutiques.size() > 1;
        }
    } else {
        indicateur = _chargement;
        // A single shop leaves nothing to choose, so neither form shows its face for it.
        face = !_chargement && _boutiques.size() >= 2;
    }
    if (face) {
        std::optional<Boutique> montree = _boutiqueAffichee;
        // The read-only form never fills _boutiqueAffichee; its shop is looked up in the list by
        // the id given at construction.
        if (_lectureSeule) {
            montree.reset();
            for (const Boutique& b : std::as_const(_boutiques)) {
                // The optional can be read without a test: in this mode `face` is true only when
                // it holds an id other than 0.
                if (b.idShop == *_idBoutiqueAffichee) {
                    montree = b;
                    break;
                }
            }
        }
        ContenuFace contenu;
        contenu.icone = montree ? Pictogramme::boutique : Pictogramme::devanture;
        contenu.texte = montree ? QString::number(montree->idShop) : marqueToutesBoutiques;
        // The arrow announces a menu, which the read-only form does not have.
        contenu.fleche = !_lectureSeule;
        _face->definirContenu(contenu);
        // The face has room for the id alone, such as "3"; the description adds the name after it.
        _face->definirDescription(montree ? QString::number(montree->idShop) + QStringLiteral(" - ") + montree->nom
                                          : traduire(QStringLiteral("commun.toutes_boutiques")));
    }
    _indicateur->setVisible(indicateur);
    _face->setVisible(face);
    // An open menu does not close with the face, and its entries would still act on the
    // application's selection.
    if (!face && _face->menuOuvert())
        _face->menuOuvert()->close();
    updateGeometry();
}

void SelecteurBoutiquePrestashop::changeEvent(QEvent* evenement)
{
    // The description of all shops is a translated text kept by the face, so it is built again.
    if (evenement->type() == QEvent::LanguageChange)
        _redessiner();
    QWidget::changeEvent(evenement);
}

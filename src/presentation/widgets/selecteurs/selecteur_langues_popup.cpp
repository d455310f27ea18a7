/*
 * Draws a language picker that loads its list by itself and passes the language to show to a
 * callback. The constructor builds three alternative faces (spinner, lone icon, menu button) and
 * starts a coroutine that fills the list and picks a starting language. The loading flag, the list
 * and the shown language together decide which face is visible, so a change to them is followed by
 * a redraw. The callback is reached by two paths: once after a load that found a language, and
 * again when the menu picks a different one.
 */
#include "presentation/widgets/selecteurs/selecteur_langues_popup.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"
#include "services/core/gestionnaire_configuration.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/data_management/service_configuration.h"
#include "services/utils/service_debug.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>

const QString SelecteurLanguesPopup::source = QStringLiteral("SelecteurLanguesPopup");

SelecteurLanguesPopup::SelecteurLanguesPopup(std::function<void(const Langue&)> onLangueChangee,
                                             std::optional<Langue> langueInitiale, QWidget* parent)
    : QWidget(parent),
      _onLangueChangee(std::move(onLangueChangee)),
      _langueInitiale(std::move(langueInitiale)),
      _indicateur(new IndicateurRotatif(QColor(0x32, 0x82, 0xDC), 20, 2)),
      _iconeSeule(construireIconeSansLangue()),
      _face(new FaceSelecteur)
{
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    // The three faces were created without a parent; adding them to this widget's layout makes
    // them its children, so they are deleted with it.
    rangee->addWidget(_indicateur);
    rangee->addWidget(_iconeSeule);
    rangee->addWidget(_face);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The filler reads _langues when it is called, so it offers the languages loaded by then and
    // not the list that is still empty here.
    _face->definirMenu(
        [this](QMenu* menu) { ajouterEntreesLangues(menu, _langues, [this](const Langue& l) { _changerLangue(l); }); },
        Qt::AlignLeft);
    // Last on purpose: the coroutine runs inside this call up to its first suspension, and its
    // first steps already redraw the three faces.
    demarrerDetache(_chargerLangues());
}

std::optional<Langue> SelecteurLanguesPopup::langueDeDepart(const QList<Langue>& langues,
                                                            const std::optional<Langue>& langueInitiale)
{
    if (langues.isEmpty())
        return std::nullopt;
    // With ids 3, 1 and 5 and no default flag: no initial language gives 1, an initial id of 5
    // gives 5, and an initial id of 9 gives 3, since an unlisted initial language skips the id 1
    // step.
    const auto premiere = [&langues](const std::function<bool(const Langue&)>& condition) -> std::optional<Langue> {
        const auto trouvee = std::find_if(langues.begin(), langues.end(), condition);
        return trouvee != langues.end() ? std::optional<Langue>(*trouvee) : std::nullopt;
    };
    if (langueInitiale) {
        if (auto l = premiere([&](const Langue& x) { return x.idLangue == langueInitiale->idLangue; }))
            return l;
    }
    if (auto l = premiere([](const Langue& x) { return x.estParDefaut; }))
        return l;
    if (!langueInitiale) {
        if (auto l = premiere([](const Langue& x) { return x.idLangue == 1; }))
            return l;
    }
    return langues.first();
}

QCoro::Task<> SelecteurLanguesPopup::_chargerLangues()
{
    // The widget can be destroyed while a co_await is pending. The guard is tested before members
    // are touched again; until then only locals, the locator and a static are used.
    QPointer<SelecteurLanguesPopup> moi(this);
    const auto debug = obtenirInstance<ServiceDebug>();
    _chargement = true;
    _redessiner();
    std::exception_ptr echec;
    try {
        QList<Langue> langues = co_await obtenirInstance<GestionnaireConfiguration>()->obtenirLangues();
        // A failed cache read also ends up here, because obtenirLangues turns it into an empty
        // list.
        if (langues.isEmpty()) {
            const std::optional<Serveur> serveur = co_await obtenirInstance<GestionnaireServeurs>()->lireServeurActuel();
            if (serveur && serveur->etatConnexion == EtatConnexion::connecte) {
                debug->info(traduire(QStringLiteral("debug.selecteur_langue.cache_vide_sync")), source);
                langues = co_await obtenirInstance<ServiceConfiguration>()->obtenirLangues(true);
            }
        }
        if (!moi)
            co_return;
        _langues = langues;
        _langueAffichee = langueDeDepart(langues, _langueInitiale);
        _chargement = false;
        _redessiner();
        // Empty when no language was found: the owner is then not called at all. The timer is tied
        // to this widget, so it does not fire once the widget is gone.
        if (const std::optional<Langue> depart = _langueAffichee) {
            // After this drawing: the owner is told the language to show even when it gave it.
            QTimer::singleShot(0, this, [this, depart] { _onLangueChangee(*depart); });
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        const QString erreur = texteErreur(echec);
        debug->erreur(traduire(QStringLiteral("debug.selecteur_langue.erreur_chargement_langues"),
                               {{QStringLiteral("erreur"), erreur}}),
                      source, std::nullopt, erreur);
        // The error is logged even if the widget has gone. If it lives, it ends in the same state
        // as after an empty load, with the lone icon.
        if (moi) {
            _langues.clear();
            _langueAffichee.reset();
            _chargement = false;
            _redessiner();
        }
    }
}

void SelecteurLanguesPopup::_changerLangue(const Langue& langue)
{
    if (_langueAffichee == langue)
        return;
    // State and drawing come before the callback, so an owner that reads langueAffichee() from it
    // gets the new language.
    _langueAffichee = langue;
    _redessiner();
    _onLangueChangee(langue);
}

void SelecteurLanguesPopup::_redessiner()
{
    // The three conditions exclude one another: spinner while loading, icon when loaded but empty,
    // menu button otherwise.
    _indicateur->setVisible(_chargement);
    _iconeSeule->setVisible(!_chargement && _langues.isEmpty());
    _face->setVisible(!_chargement && !_langues.isEmpty());
    _face->definirContenu(contenuFaceLangue(_langueAffichee));
    _face->definirDescription(_langueAffichee ? _langueAffichee->nom : QString());
    // The size policy is fixed, so the parent layout has to be told that the size hint changed
    // with the visible face.
    updateGeometry();
}

/*
 * Lets the user tick one or more shops from a menu and reports each change through a callback.
 * _chargerBoutiques() fetches the list, at construction and after each reload signal, and fills an
 * empty choice with a default. A menu entry leads to _choisirToutes() or _toggleBoutique(), which
 * update _choisis, redraw, call the owner and then mirror the choice to the application.
 * _redessiner() derives everything visible from _chargement, _boutiques and _choisis, so it must
 * follow each change to them.
 */
#include "presentation/widgets/selecteurs/selecteur_boutique_popup.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/selecteurs/choix_boutiques.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "presentation/widgets/selecteurs/selecteur_boutique_prestashop.h"
#include "services/core/gestionnaire_configuration.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

namespace {

constexpr int largeurNomBoutiquePopup = 260;

} // namespace

SelecteurBoutiquePopup::SelecteurBoutiquePopup(QList<int> boutiquesSelectionnees,
                                               std::function<void(QList<int>)> onBoutiquesChangees,
                                               bool synchroniserAvecBoutiqueGlobale, bool forcerToutesBoutiques,
                                               QWidget* parent)
    : QWidget(parent),
      _onBoutiquesChangees(std::move(onBoutiquesChangees)),
      _synchroniserAvecBoutiqueGlobale(synchroniserAvecBoutiqueGlobale),
      _forcerToutesBoutiques(forcerToutesBoutiques),
      _choisis(std::move(boutiquesSelectionnees)),
      _indicateur(new IndicateurRotatif(QColor(0x32, 0x82, 0xDC), 20, 2)),
      _face(new FaceSelecteur)
{
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->addWidget(_indicateur);
    rangee->addWidget(_face);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _face->definirMenu([this](QMenu* menu) { _construireMenuItems(menu); }, Qt::AlignLeft);
    // _chargement starts true, so this first drawing shows the spinner and hides the face while
    // the list loads.
    _redessiner();
    demarrerDetache(_chargerBoutiques());
    _ecouterRechargementBoutiques();
}

void SelecteurBoutiquePopup::definirBoutiquesSelectionnees(QList<int> boutiquesSelectionnees, quint64 generation)
{
    // Any different number is accepted, not just a higher one. A call with 0 before any other is
    // ignored, as 0 is the generation of the list given at construction. The callback is not
    // called for a list that comes from the owner.
    if (generation == _generation)
        return;
    _generation = generation;
    _choisis = std::move(boutiquesSelectionnees);
    _redessiner();
}

QString SelecteurBoutiquePopup::texteFace(const QList<int>& choisis)
{
    QStringList premiers;
    // {1, 2, 3} gives "1,2,3", {1, 2, 3, 4} gives "1,2,3..." and an empty list an empty text.
    for (qsizetype i = 0; i < qMin<qsizetype>(3, choisis.size()); ++i)
        premiers.append(QString::number(choisis.at(i)));
    return premiers.join(QLatin1Char(',')) + (choisis.size() > 3 ? QStringLiteral("...") : QString());
}

QCoro::Task<> SelecteurBoutiquePopup::_chargerBoutiques()
{
    // The widget can be destroyed while the coroutine is suspended, so this pointer is checked
    // after each co_await before a member is touched.
    QPointer<SelecteurBoutiquePopup> moi(this);
    const auto configuration = obtenirInstance<GestionnaireConfiguration>();
    bool echec = false;
    try {
        const QList<Boutique> boutiques = co_await configuration->obtenirBoutiques();
        if (!moi)
            co_return;
        _boutiques = boutiques;
        _chargement = false;
        _redessiner();
        // Only an empty choice gets a default, so a reload leaves alone what the user or the owner
        // has chosen.
        if (_choisis.isEmpty() && !_boutiques.isEmpty()) {
            QList<int> defaut;
            if (_forcerToutesBoutiques) {
                defaut = ChoixBoutiques::ids(_boutiques);
            } else {
                // The application's selection as it stands, not checked against this list.
                const std::optional<int> globale = co_await configuration->lireIdBoutiqueSelectionnee();
                if (!moi)
                    co_return;
                // No stored shop, or the id 0, means every shop: a stored 3 gives {3}, a stored 0
                // gives all the ids of the list.
                defaut = globale && *globale != 0 ? QList<int>{*globale} : ChoixBoutiques::ids(_boutiques);
            }
            _choisis = defaut;
            _redessiner();
            // The owner must learn of a default it did not give. The application's selection is
            // not written here, as no user chose anything.
            _onBoutiquesChangees(_choisis);
        }
    } catch (...) {
        echec = true;
    }
    // Nothing is logged: the manager logs its own failures.
    if (echec && moi) {
        // _boutiques keeps its former value: after a failed first load it is empty and the face
        // stays hidden, after a failed reload the earlier shops remain.
        _chargement = false;
        _redessiner();
    }
}

void SelecteurBoutiquePopup::_ecouterRechargementBoutiques()
{
    // A reload does not set _chargement again, so the face stays in place with the old list until
    // the new one arrives.
    connect(obtenirInstance<GestionnaireConfiguration>().get(), &GestionnaireConfiguration::boutiquesRechargeesStream, this,
            [this] { demarrerDetache(_chargerBoutiques()); });
}

void SelecteurBoutiquePopup::_choisirToutes()
{
    // Forced with everything ticked, the popup proposes just the first shop to the owner and keeps
    // its own ticks; nothing is redrawn or mirrored.
    if (_forcerToutesBoutiques && ChoixBoutiques::toutesChoisies(_choisis, _boutiques)) {
        if (!_boutiques.isEmpty())
            _onBoutiquesChangees({static_cast<int>(_boutiques.first().idShop)});
        return;
    }
    _choisis = ChoixBoutiques::basculerToutes(_choisis, _boutiques);
    _redessiner();
    _onBoutiquesChangees(_choisis);
    // Started after the callback and reading _choisis afresh: if the owner has already answered
    // with another list, that list is the one mirrored.
    demarrerDetache(_synchroniserBoutiqueGlobale());
}

void SelecteurBoutiquePopup::_toggleBoutique(const Boutique& boutique)
{
    const int id = static_cast<int>(boutique.idShop);
    // With {1, 2, 3} chosen, a click on 2 hands {1, 3} to the owner while _choisis stays {1, 2,
    // 3}. Adding a shop takes the normal path below, forced or not.
    if (_forcerToutesBoutiques && _choisis.contains(id)) {
        QList<int> sans = _choisis;
        sans.removeAll(id);
        _onBoutiquesChangees(sans);
        return;
    }
    _choisis = ChoixBoutiques::basculer(_choisis, id);
    _redessiner();
    _onBoutiquesChangees(_choisis);
    demarrerDetache(_synchroniserBoutiqueGlobale());
}

QCoro::Task<> SelecteurBoutiquePopup::_synchroniserBoutiqueGlobale()
{
    if (!_synchroniserAvecBoutiqueGlobale)
        co_return;
    const auto configuration = obtenirInstance<GestionnaireConfiguration>();
    // Several shops but not all match neither branch, as the application's selection holds one
    // shop or all of them; it then stays as it was. No member is read after a co_await, so the
    // popup may be gone by the time the write ends.
    if (ChoixBoutiques::toutesChoisies(_choisis, _boutiques)) {
        co_await configuration->definirBoutiqueSelectionnee(std::nullopt);
    } else if (_choisis.size() == 1 && !_boutiques.isEmpty()) {
        std::optional<Boutique> boutique = _boutiques.first();
        for (const Boutique& b : std::as_const(_boutiques)) {
            if (b.idShop == _choisis.first()) {
                boutique = b;
                break;
            }
        }
        co_await configuration->definirBoutiqueSelectionnee(boutique);
    }
}

void SelecteurBoutiquePopup::_construireMenuItems(QMenu* menu)
{
    // An empty optional stands for the entry of all shops, a filled one for the shop clicked.
    ChoixBoutiques::remplirMenu(menu, _boutiques, _choisis, largeurNomBoutiquePopup, [this](std::optional<Boutique> b) {
        if (b)
            _toggleBoutique(*b);
        else
            _choisirToutes();
    });
}

void SelecteurBoutiquePopup::_redessiner()
{
    // With fewer than two shops there is nothing to choose, so the whole control stays empty once
    // loaded.
    const bool face = !_chargement && _boutiques.size() >= 2;
    if (face) {
        ContenuFace contenu;
        const bool toutes = ChoixBoutiques::toutesChoisies(_choisis, _boutiques);
        contenu.icone = toutes ? Pictogramme::devanture : Pictogramme::boutique;
        contenu.texte = toutes ? SelecteurBoutiquePrestashop::marqueToutesBoutiques : texteFace(_choisis);
        contenu.texteAgrandi = toutes;
        contenu.fleche = true;
        _face->definirContenu(contenu);
        QStringList ids;
        for (const int id : std::as_const(_choisis))
            ids.append(QString::number(id));
        // The face has room for three ids; the description lists them all.
        _face->definirDescription(toutes ? traduire(QStringLiteral("commun.toutes_boutiques")) : ids.join(QStringLiteral(", ")));
    }
    _indicateur->setVisible(_chargement);
    _face->setVisible(face);
    // The menu is a window of its own and would stay open after its face is hidden.
    if (!face && _face->menuOuvert())
        _face->menuOuvert()->close();
    updateGeometry();
}

void SelecteurBoutiquePopup::changeEvent(QEvent* evenement)
{
    // The face stores the translated description, so it has to be set again in the new language.
    if (evenement->type() == QEvent::LanguageChange)
        _redessiner();
    QWidget::changeEvent(evenement);
}

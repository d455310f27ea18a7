/*
 * Loads the shop's languages, matches them with the application's selected language and shows a
 * spinner, a lone icon or a face with a menu. `_chargerLangues` fills the list and the shown
 * language, which the menu and `_redessiner` then read. A choice in the menu passes through
 * `_choisir`, which updates the display, saves to the configuration manager and tells the owner; a
 * change announced by the manager only updates the display. The free functions build the menu
 * entries, the face's content and the icon without needing the widget.
 */
#include "presentation/widgets/selecteurs/selecteur_langue_prestashop.h"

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
#include <QLabel>
#include <QMenu>
#include <QPointer>

namespace {

constexpr int largeurNomLangueMenu = 220;

} // namespace

const QString SelecteurLanguePrestashop::source = QStringLiteral("SelecteurLanguePrestashop");

void ajouterEntreesLangues(QMenu* menu, const QList<Langue>& langues, const std::function<void(const Langue&)>& choisir)
{
    const QIcon icone = Pictogrammes::icone(Pictogramme::langue, QColor(0x61, 0x61, 0x61));
    for (const Langue& langue : langues) {
        QAction* action = menu->addAction(icone, texteEntreeMenu(langue.nom, menu->font(), largeurNomLangueMenu));
        // Both the callback and the language are copied, because the references end before a click
        // can come. With the menu as context, the connection ends with it.
        QObject::connect(action, &QAction::triggered, menu, [choisir, langue] { choisir(langue); });
    }
}

ContenuFace contenuFaceLangue(const std::optional<Langue>& langue)
{
    ContenuFace contenu;
    contenu.icone = Pictogramme::langue;
    // A code "fr" is shown as "FR"; without a language the face keeps its icon and arrow but has
    // no text.
    contenu.texte = langue ? langue->isoCode.toUpper() : QString();
    contenu.fleche = true;
    return contenu;
}

namespace {

// Its tooltip follows the interface language.
class IconeSansLangue : public QLabel {
public:
    IconeSansLangue()
    {
        setPixmap(Pictogrammes::icone(Pictogramme::langue, QColor(0x9E, 0x9E, 0x9E)).pixmap(QSize(20, 20)));
        setToolTip(traduire(QStringLiteral("commun.aucune_langue")));
    }

protected:
    void changeEvent(QEvent* evenement) override
    {
        if (evenement->type() == QEvent::LanguageChange)
            setToolTip(traduire(QStringLiteral("commun.aucune_langue")));
        QLabel::changeEvent(evenement);
    }
};

} // namespace

QLabel* construireIconeSansLangue()
{
    // Has no parent yet: the caller owns it until a layout or a parent takes it.
    return new IconeSansLangue;
}

SelecteurLanguePrestashop::SelecteurLanguePrestashop(std::function<void(const Langue&)> onLangueChangee, QWidget* parent)
    : QWidget(parent),
      _onLangueChangee(std::move(onLangueChangee)),
      _indicateur(new IndicateurRotatif(QColor(0x32, 0x82, 0xDC), 20, 2)),
      _iconeSeule(construireIconeSansLangue()),
      _face(new FaceSelecteur)
{
    ChargementSelecteur::disposerRangee(this, {_indicateur, _iconeSeule, _face});
    _face->definirMenu([this](QMenu* menu) { _remplirMenu(menu); }, Qt::AlignRight);
    // `_chargement` starts true, so this first drawing shows the spinner.
    _redessiner();

    ChargementSelecteur::ecouter(this, {&GestionnaireConfiguration::languesRechargeesStream},
                                 [this](bool forcerSync) { return _chargerLangues(forcerSync); },
                                 [this] { return _langues.isEmpty(); });
    _ecouterChangementsLangue();
}

QCoro::Task<> SelecteurLanguePrestashop::_chargerLangues(bool forcerSync)
{
    // The widget may be destroyed during the awaits below; past them, members are used only after
    // checking this pointer.
    QPointer<SelecteurLanguePrestashop> moi(this);
    const auto configuration = obtenirInstance<GestionnaireConfiguration>();
    const auto debug = obtenirInstance<ServiceDebug>();
    _chargement = true;
    _redessiner();
    // Carried out of the `try` block so that the save happens after it, apart from what its
    // `catch` reports as a loading failure.
    std::optional<Langue> correction;
    std::exception_ptr echec;
    try {
        // A forced read also has the manager reload its list from the refreshed local store.
        QList<Langue> langues;
        if (forcerSync)
            langues = co_await obtenirInstance<ServiceConfiguration>()->obtenirLangues(true);
        else
            langues = co_await configuration->obtenirLangues();
        if (!moi)
            co_return;
        std::optional<Langue> affichee;
        if (!langues.isEmpty()) {
            // Read after the wait, so a selection changed during the load is taken into account.
            // With no selection, nothing is picked and the face stays without text.
            if (const std::optional<Langue> selectionnee = configuration->lireLangueSelectionnee()) {
                const auto trouvee = std::find_if(langues.begin(), langues.end(),
                                                  [&](const Langue& l) { return l.idLangue == selectionnee->idLangue; });
                if (trouvee != langues.end()) {
                    // Takes the entry of the new list rather than the manager's copy, so the name
                    // and code shown are those just loaded.
                    affichee = *trouvee;
                } else {
                    // Another server's language: this server's first one takes its place.
                    affichee = langues.first();
                    // With language 3 selected and a list of 1 and 2, language 1 is shown now and
                    // saved for the whole application at the end.
                    correction = affichee;
                }
            }
        }
        _langues = langues;
        _langueAffichee = affichee;
        _chargement = false;
        _redessiner();
    } catch (...) {
        echec = std::current_exception();
    }
    // The failure is logged even if the widget is gone, as this uses only locals and a static. The
    // previous list and shown language are kept, so the face returns if there was a list, and the
    // lone icon otherwise.
    if (echec) {
        const QString erreur = texteErreur(echec);
        debug->erreur(traduire(QStringLiteral("debug.selecteur_langue.erreur_chargement_langues"),
                               {{QStringLiteral("erreur"), erreur}}),
                      source, std::nullopt, erreur);
        if (moi) {
            _chargement = false;
            _redessiner();
        }
        co_return;
    }
    if (correction)
        co_await _mettreAJourLangueGlobale(*correction);
}

// Static and given its own copy of the language, so it can run detached without depending on the
// widget. A failed save is logged and does not reach the caller.
QCoro::Task<> SelecteurLanguePrestashop::_mettreAJourLangueGlobale(Langue langue)
{
    const auto configuration = obtenirInstance<GestionnaireConfiguration>();
    const auto debug = obtenirInstance<ServiceDebug>();
    try {
        configuration->sauvegarderLangueSelectionnee(langue);
    } catch (...) {
        const QString erreur = texteErreur(std::current_exception());
        debug->erreur(traduire(QStringLiteral("debug.selecteur_langue.erreur_mise_a_jour_globale"),
                               {{QStringLiteral("erreur"), erreur}}),
                      source, std::nullopt, erreur);
    }
    // Nothing is awaited here; this statement is what makes the function a coroutine.
    co_return;
}

void SelecteurLanguePrestashop::_choisir(const Langue& langue)
{
    if (_langueAffichee == langue)
        return;
    // Set before the save, so that the manager's broadcast of this same language finds its id
    // already shown and is ignored by the listener.
    _langueAffichee = langue;
    _redessiner();
    demarrerDetache(_mettreAJourLangueGlobale(langue));
    if (_onLangueChangee)
        _onLangueChangee(langue);
    obtenirInstance<ServiceDebug>()->info(
        traduire(QStringLiteral("debug.selecteur_langue.langue_changee_vers"),
                 {{QStringLiteral("nom"), langue.nom}, {QStringLiteral("id"), QString::number(langue.idLangue)}}),
        source);
}

void SelecteurLanguePrestashop::_ecouterChangementsLangue()
{
    // The owner hears only of the choices made in this control, not of these.
    connect(obtenirInstance<GestionnaireConfiguration>().get(), &GestionnaireConfiguration::changementLangueStream, this,
            [this](const Langue& langue) {
                if (_langueAffichee && _langueAffichee->idLangue == langue.idLangue)
                    return;
                // Only a language of the loaded list can be shown; for another id the face stays
                // as it is.
                for (const Langue& l : std::as_const(_langues)) {
                    if (l.idLangue == langue.idLangue) {
                        _langueAffichee = l;
                        _redessiner();
                        return;
                    }
                }
            });
}

void SelecteurLanguePrestashop::_remplirMenu(QMenu* menu)
{
    ajouterEntreesLangues(menu, _langues, [this](const Langue& langue) { _choisir(langue); });
}

void SelecteurLanguePrestashop::_redessiner()
{
    // Exactly one of the three widgets is shown: the spinner while loading, then the icon for an
    // empty list or the face otherwise.
    _indicateur->setVisible(_chargement);
    _iconeSeule->setVisible(!_chargement && _langues.isEmpty());
    _face->setVisible(!_chargement && !_langues.isEmpty());
    _face->definirContenu(contenuFaceLangue(_langueAffichee));
    _face->definirDescription(_langueAffichee ? _langueAffichee->nom : QString());
    // `isVisibleTo` ignores whether the window itself is hidden. A menu left open when a reload
    // hides the face is closed, since its entries come from the list being replaced.
    if (!_face->isVisibleTo(this) && _face->menuOuvert())
        _face->menuOuvert()->close();
    updateGeometry();
}

/*
 * Lays out the bar and feeds it from two sources. Server states come from the bloc, are reduced by
 * zoneConnexion to one name and one state, and are drawn by _appliquerEtatServeur; log messages go
 * straight to the last message label. A connection change reported by the server manager does not
 * touch the labels: it asks the bloc for a silent reload of the list and may show a notice. A
 * single timer starts the coroutine that can move the focus to the search field, and that
 * coroutine has to cope with the bar being destroyed while it waits.
 */
#include "presentation/widgets/core/barre_statut.h"

#include "entites/serveur.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/commandes_clients/bouton_commandes_widget.h"
#include "presentation/widgets/core/indicateur_connexion.h"
#include "presentation/widgets/debug/bouton_debug.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/recherche/champ_recherche_globale.h"
#include "services/core/gestionnaire_serveurs.h"
#include "services/utils/service_debug.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int hauteurBarreStatut = 40;
constexpr int tailleIndicateurStatut = 12;

// One line cut with an ellipsis at the width it is given; the whole text stays in the tooltip.
// A label that asks for its whole text keeps it while the bar has room; the other one takes
// what is left.
class LibelleElideStatut : public QLabel {
public:
    enum class Largeur { texteEntier, resteDeLaBarre };

    LibelleElideStatut(const char* nom, Largeur largeur) : _largeur(largeur)
    {
        setObjectName(QLatin1String(nom));
        setTextFormat(Qt::PlainText);
        setMinimumWidth(20);
        // With Ignored the layout takes no account of the text's width, so a long log message
        // cannot widen the bar; Preferred lets the label shrink below its hint when room runs out.
        setSizePolicy(largeur == Largeur::texteEntier ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                      QSizePolicy::Preferred);
    }
    QSize sizeHint() const override
    {
        const QSize base = QLabel::sizeHint();
        if (_largeur == Largeur::resteDeLaBarre)
            return base;
        // QLabel measures the text it holds, which may already be cut: with that hint a shortened
        // label would never ask for its room back. The width therefore comes from the whole text,
        // plus 2 px of slack.
        return {fontMetrics().horizontalAdvance(_complet) + 2 * margin() + 2, base.height()};
    }
    QSize minimumSizeHint() const override { return {minimumWidth(), QLabel::minimumSizeHint().height()}; }
    void definirTexte(const QString& texte)
    {
        _complet = texte;
        setToolTip(texte);
        elider();
        // Two long texts may be cut to the same visible one, and setText then changes nothing; the
        // layout still has to learn that the wanted width is another.
        updateGeometry();
    }
    QString texteComplet() const { return _complet; }

protected:
    void resizeEvent(QResizeEvent* evenement) override
    {
        QLabel::resizeEvent(evenement);
        // Cuts again from the whole text, so a wider label regains what it had lost. The hint of a
        // texteEntier label does not depend on the cut, so this does not change the width it asks
        // for.
        elider();
    }

private:
    void elider() { setText(fontMetrics().elidedText(_complet, Qt::ElideRight, std::max(20, width()))); }
    Largeur _largeur;
    QString _complet;
};

QString cleTexteEtat(EtatConnexion etat)
{
    switch (etat) {
    case EtatConnexion::deconnecte: return QStringLiteral("statut.deconnecte");
    case EtatConnexion::connexionEnCours: return QStringLiteral("statut.connexion_en_cours");
    case EtatConnexion::connecte: return QStringLiteral("statut.connecte");
    case EtatConnexion::erreurConnexion: return QStringLiteral("statut.erreur_connexion");
    case EtatConnexion::connexionPerdue: return QStringLiteral("statut.connexion_perdue");
    }
    return QStringLiteral("statut.deconnecte");
}

} // namespace

// The debug service is required, since an exception from its lookup ends the construction, whereas
// a failed lookup of the server manager is caught further down.
BarreStatut::BarreStatut(std::shared_ptr<ServeurBloc> bloc, QWidget* parent,
                         std::chrono::milliseconds delaiPremiereVerification)
    : QWidget(parent),
      _bloc(std::move(bloc)),
      _serviceDebug(obtenirInstance<ServiceDebug>()),
      _zoneIndicateur(new QHBoxLayout),
      _nomServeur(new LibelleElideStatut("nomServeurStatut", LibelleElideStatut::Largeur::texteEntier)),
      _etatServeur(new QLabel),
      _dernierMessage(new LibelleElideStatut("dernierMessageStatut", LibelleElideStatut::Largeur::resteDeLaBarre)),
      _champRecherche(new ChampRechercheGlobale),
      _boutonDebug(new BoutonDebugWidget)
{
    setObjectName(QStringLiteral("barreStatut"));
    setFixedHeight(hauteurBarreStatut);
    setAttribute(Qt::WA_StyledBackground);
    // By class: the home screen names the bar after the language it was built in.
    setStyleSheet(QStringLiteral("BarreStatut { background: #263238; }"));

    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(12, 0, 12, 0);
    rangee->setSpacing(8);

    // Connection zone: the indicator, then the name over the state.
    _zoneIndicateur->setContentsMargins(0, 0, 0, 0);
    rangee->addLayout(_zoneIndicateur);
    auto* textesConnexion = new QVBoxLayout;
    textesConnexion->setSpacing(0);
    textesConnexion->setContentsMargins(0, 2, 0, 2);
    QFont gras = _nomServeur->font();
    gras.setBold(true);
    _nomServeur->setFont(gras);
    _nomServeur->setStyleSheet(QStringLiteral("color: white;"));
    _nomServeur->setMinimumWidth(140);
    _etatServeur->setObjectName(QStringLiteral("etatServeurStatut"));
    _etatServeur->setTextFormat(Qt::PlainText);
    textesConnexion->addWidget(_nomServeur);
    textesConnexion->addWidget(_etatServeur);
    auto* zoneConnexion = new QWidget;
    zoneConnexion->setLayout(textesConnexion);
    zoneConnexion->setMinimumWidth(140);
    // The server's whole name while the bar has room (the last message gives way first), yet a
    // very long one never takes the bar over.
    zoneConnexion->setMaximumWidth(360);
    rangee->addWidget(zoneConnexion);

    auto* separation = new QFrame;
    separation->setFrameShape(QFrame::VLine);
    separation->setFixedHeight(24);
    separation->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.25);"));
    rangee->addWidget(separation);

    // Last message zone: takes the width left.
    auto* textesMessage = new QVBoxLayout;
    textesMessage->setSpacing(0);
    textesMessage->setContentsMargins(0, 2, 0, 2);
    auto* titre = new QLabel(traduire(QStringLiteral("debug.titre")));
    titre->setTextFormat(Qt::PlainText);
    titre->setStyleSheet(QStringLiteral("color: #9E9E9E; font-weight: bold; font-size: 10px;"));
    textesMessage->addWidget(titre);
    _dernierMessage->setStyleSheet(QStringLiteral("color: #ECEFF1;"));
    textesMessage->addWidget(_dernierMessage);
    rangee->addLayout(textesMessage, 1);

    rangee->addWidget(_champRecherche);
    rangee->addWidget(new BoutonCommandesWidget);
    rangee->addWidget(_boutonDebug);

    static_cast<LibelleElideStatut*>(_dernierMessage)->definirTexte(traduire(QStringLiteral("statut.application_demarree")));
    // The state held now is drawn at once; the listener serves the changes that follow.
    _appliquerEtatServeur(_bloc->etat());
    _bloc->ecouter(this, [this](const EtatServeur& etat) { _appliquerEtatServeur(etat); });

    connect(_serviceDebug.get(), &ServiceDebug::nouveauMessage, this, &BarreStatut::_surNouveauMessage);
    try {
        const auto gestionnaire = obtenirInstance<GestionnaireServeurs>();
        connect(gestionnaire.get(), &GestionnaireServeurs::changementConnexionStream, this,
                &BarreStatut::_surChangementConnexion);
    } catch (...) {
        // Without the server manager the bar only misses the connection notices.
    }
    // The bar is the timer's context object, so a bar destroyed before the delay cancels the
    // check.
    QTimer::singleShot(delaiPremiereVerification, this, [this] { demarrerDetache(_premiereVerification()); });
}

// Picks the one server to show. A successful connection wins outright unless its server is marked
// disconnected; otherwise the list is searched for the current server, then a connected one, then
// one in error or connecting. With A connected but not current and B current but disconnected, B
// is shown as disconnected, since being current ranks first. When nothing matches, the zone keeps
// its earlier value: the text for no server, or the disconnected server of the successful state.
BarreStatut::ZoneConnexion BarreStatut::zoneConnexion(const EtatServeur& etat)
{
    ZoneConnexion zone{traduire(QStringLiteral("erreurs.aucun_serveur_connecte")), EtatConnexion::deconnecte};
    QList<Serveur> serveurs;
    if (const auto* reussie = std::get_if<EtatServeurConnexionReussie>(&etat)) {
        zone = {reussie->serveur.nom, reussie->serveur.etatConnexion};
        serveurs = reussie->serveurs;
    } else if (const auto* liste = std::get_if<EtatServeurListeChargee>(&etat)) {
        serveurs = liste->serveurs;
    }
    if (zone.etat != EtatConnexion::deconnecte || serveurs.isEmpty())
        return zone;
    const auto premier = [&](const std::function<bool(const Serveur&)>& critere) -> const Serveur* {
        for (const Serveur& s : serveurs)
            if (critere(s))
                return &s;
        return nullptr;
    };
    const Serveur* montre = premier([](const Serveur& s) { return s.estActuel; });
    if (!montre)
        montre = premier([](const Serveur& s) { return s.etatConnexion == EtatConnexion::connecte; });
    if (!montre)
        montre = premier([](const Serveur& s) {
            return s.etatConnexion == EtatConnexion::erreurConnexion || s.etatConnexion == EtatConnexion::connexionEnCours;
        });
    if (montre)
        zone = {montre->nom, montre->etatConnexion};
    return zone;
}

void BarreStatut::_appliquerEtatServeur(const EtatServeur& etat)
{
    const ZoneConnexion zone = zoneConnexion(etat);
    // The cast holds because the constructor puts a LibelleElideStatut in this QLabel member;
    // definirTexte exists only in that class.
    static_cast<LibelleElideStatut*>(_nomServeur)->definirTexte(zone.nom);
    _etatServeur->setText(traduire(cleTexteEtat(zone.etat)));
    _etatServeur->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;")
                                    .arg(IndicateurConnexionWidget::couleurEtat(zone.etat).name()));
    // An indicator's state is fixed at construction, so another state needs another widget; the
    // same state keeps the one in place. Deleting the old one also takes it out of the layout, and
    // on the first call the pointer is null, which delete accepts.
    if (!_indicateur || _indicateur->etat() != zone.etat) {
        delete _indicateur;
        _indicateur = new IndicateurConnexionWidget(zone.etat, tailleIndicateurStatut);
        _indicateur->setObjectName(QStringLiteral("indicateurConnexionStatut"));
        _zoneIndicateur->addWidget(_indicateur);
    }
    _etatAffiche = zone.etat;
}

void BarreStatut::_surNouveauMessage(const MessageDebug& message)
{
    if (message.niveau == NiveauDebug::debug)
        return;
    static_cast<LibelleElideStatut*>(_dernierMessage)->definirTexte(message.message);
}

// The bar's text follows from the reload, through the bloc's listener, and not from this argument,
// which only serves the notice. Connected and error give a notice; the other states just reload
// the list.
void BarreStatut::_surChangementConnexion(const Serveur& serveur)
{
    _bloc->add(ChargerListeServeurs{.silencieux = true});
    if (serveur.etatConnexion == EtatConnexion::connecte)
        HelperScreen::afficherSnackBarSucces(
            this, traduire(QStringLiteral("serveurs.connexion_serveur_succes"), {{QStringLiteral("nom"), serveur.nom}}));
    else if (serveur.etatConnexion == EtatConnexion::erreurConnexion)
        HelperScreen::afficherSnackBarErreur(
            this, traduire(QStringLiteral("serveurs.connexion_perdue_auto"), {{QStringLiteral("nom"), serveur.nom}}));
}

// Runs once, from the constructor's timer. A bar hidden at that moment gives up for good, as
// nothing starts the check again.
QCoro::Task<> BarreStatut::_premiereVerification()
{
    if (!isVisible())
        co_return;
    // The bar may be destroyed during the wait, so after co_await its members are reached only
    // through this guard. _prendreFocus is read at that point too, so a laisserLeFocus called in
    // the meantime still counts.
    QPointer<BarreStatut> garde(this);
    try {
        const auto serveurs = obtenirInstance<GestionnaireServeurs>();
        const std::optional<Serveur> actuel = co_await serveurs->lireServeurActuel();
        if (garde && actuel && garde->_prendreFocus)
            ChampRechercheGlobale::demanderFocus();
    } catch (...) {
        // Only a convenience: without it the user clicks the field.
    }
}

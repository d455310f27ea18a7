#include "presentation/screens/initialisation_screen.h"

#include "config/exceptions.h"
#include "donnees/workers/sqlite/worker_sqlite.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/serveur_bloc.h"
#include "presentation/screens/accueil_screen.h"
#include "presentation/screens/application_quorbelin.h"
#include "services/utils/service_debug.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Holds the worker for as long as the move of clear secrets runs, whatever happens to the screen.
QCoro::Task<> protegerIdentifiants(std::shared_ptr<WorkerSqlite> worker)
{
    co_await worker->protegerIdentifiantsEnClair();
}

} // namespace

InitialisationScreen::InitialisationScreen(QWidget* parent)
    : QWidget(parent), _indicateur(new QProgressBar), _statut(new QLabel(QStringLiteral("Initialisation...")))
{
    _indicateur->setRange(0, 0);
    _indicateur->setTextVisible(false);
    _indicateur->setFixedWidth(200);

    QFont police = _statut->font();
    police.setPixelSize(16);
    _statut->setFont(police);
    _statut->setAlignment(Qt::AlignCenter);
    _statut->setTextFormat(Qt::PlainText);
    _statut->setWordWrap(true);

    auto* colonne = new QVBoxLayout(this);
    colonne->addStretch();
    colonne->addWidget(_indicateur, 0, Qt::AlignHCenter);
    colonne->addSpacing(20);
    colonne->addWidget(_statut);
    colonne->addStretch();
}

QString InitialisationScreen::messageStatut() const
{
    return _statut->text();
}

void InitialisationScreen::paintEvent(QPaintEvent* evenement)
{
    QWidget::paintEvent(evenement);
    if (_demarre)
        return;
    // The work starts once the first frame, with "Initialisation...", is on screen.
    _demarre = true;
    QTimer::singleShot(0, this, [this] { demarrerDetache(_initialiserServices()); });
}

QCoro::Task<> InitialisationScreen::_initialiserServices()
{
    QPointer<InitialisationScreen> ecran(this);
    try {
        _changerStatut(traduire(QStringLiteral("messages_services_config.initialisation_base_donnees")));
        const auto worker = obtenirInstance<WorkerSqlite>();
        co_await worker->initialiserBaseSQLite();
        if (ecran)
            _changerStatut(traduire(QStringLiteral("messages_services_config.initialisation_services")));
        co_await worker->deconnecterTousLesServeurs();
        co_await obtenirInstance<PhaseInitialisationServices>()->executer();
        if (ecran)
            _remplacerParAccueil();
        // The credential store may wait on the user (a keyring to unlock): the start-up never
        // waits on it.
        demarrerDetache(protegerIdentifiants(worker));
    } catch (...) {
        const QString texte = texteErreur(std::current_exception());
        obtenirInstance<ServiceDebug>()->erreur(
            traduire(QStringLiteral("erreurs.erreur_initialisation_service"), {{QStringLiteral("details"), texte}}),
            QStringLiteral("InitialisationScreen"), std::nullopt, texte);
        if (ecran)
            _changerStatut(QStringLiteral("Erreur d'initialisation: ") + texte);
    }
}

void InitialisationScreen::_changerStatut(const QString& texte)
{
    _statut->setText(texte);
}

void InitialisationScreen::_remplacerParAccueil()
{
    // Out of the navigation stack means out of the tree: nothing to replace.
    auto* pile = qobject_cast<QStackedWidget*>(parentWidget());
    if (!pile)
        return;

    // The root view's server state holder; a stack outside the root view (a test) takes its own.
    // Built in the stack: given a parent once built, all its widgets would be restyled.
    auto* racine = qobject_cast<ApplicationQuorbelin*>(window());
    auto* accueil = new AccueilScreen(racine ? racine->serveurBloc() : obtenirInstance<ServeurBloc>(), pile);
    auto* fondu = new QGraphicsOpacityEffect(accueil);
    fondu->setOpacity(0.0);
    accueil->setGraphicsEffect(fondu);
    auto* animation = new QPropertyAnimation(fondu, "opacity", accueil);
    animation->setDuration(300);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The effect renders off-screen at every paint: drop it once the page is fully visible.
    connect(animation, &QPropertyAnimation::finished, accueil, [accueil] { accueil->setGraphicsEffect(nullptr); });

    pile->addWidget(accueil);
    pile->setCurrentWidget(accueil);
    pile->removeWidget(this);
    deleteLater();
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

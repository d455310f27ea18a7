/*
 * Two views follow the same observable synchronisation state and share one test for being shown.
 * One puts a progress card in its layout while the test holds and destroys it afterwards; the
 * other is a dimming layer stretched over its parent. Each connects to the notifier in its
 * constructor, then applies the current value by hand, so a view built in the middle of a run is
 * right at once. The two helper functions at the end build these views.
 */
#include "presentation/widgets/feedback/feedback_synchronisation.h"

#include "presentation/blocs/helper_operations_bloc.h"
#include "presentation/widgets/feedback/barre_progression_sync.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "services/feedback/gestionnaire_feedback_synchronisation.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// Both flags are needed: a state still marked visible after its run has ended shows nothing.
bool feedbackSynchronisationAffiche(const EtatSynchronisation& etat)
{
    return etat.estVisible && etat.estEnCours;
}

VueFeedbackSynchronisation::VueFeedbackSynchronisation(GestionnaireFeedbackSynchronisation& gestionnaire, QWidget* parent)
    : QWidget(parent)
{
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* notifier = &gestionnaire.notifierEtat;
    connect(notifier, &SignalValeurObservable::valeurChangee, this, [this, notifier] { _suivre(notifier->valeur()); });
    _suivre(notifier->valeur());
}

void VueFeedbackSynchronisation::_suivre(const EtatSynchronisation& etat)
{
    if (!feedbackSynchronisationAffiche(etat)) {
        // Deleting the card also clears the QPointer, so the next run builds a new card; when
        // there is none, deleting null does nothing.
        delete _carte;
        setVisible(false);
        return;
    }
    if (_carte) {
        // The existing card is updated, not rebuilt, so its ring moves on from the value it shows.
        _carte->mettreAJour(etat.pourcentage, etat.message, etat.titre, etat.etapesVisuelles, etat.progressionEtapes);
    } else {
        _carte = new BarreProgressionSync(etat.pourcentage, etat.message, etat.titre, etat.etapesVisuelles,
                                          etat.progressionEtapes, this);
        layout()->addWidget(_carte);
    }
    setVisible(true);
}

VueFeedbackSynchronisationCompact::VueFeedbackSynchronisationCompact(GestionnaireFeedbackSynchronisation& gestionnaire,
                                                                     QWidget* parent)
    : QWidget(parent)
{
    auto* disposition = new QVBoxLayout(this);
    auto* carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteFeedbackCompact"));
    // The selector names the frame so that the white background and rounded corners don't cascade
    // to the label and spinner inside it.
    carte->setStyleSheet(QStringLiteral("#carteFeedbackCompact { background: white; border-radius: 8px; }"));
    auto* dispositionCarte = new QVBoxLayout(carte);
    dispositionCarte->setContentsMargins(24, 16, 24, 16);
    dispositionCarte->addWidget(new IndicateurRotatif(QColor(0xFF3282DC), 32, 3, carte), 0, Qt::AlignHCenter);
    _message = new QLabel(carte);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    dispositionCarte->addWidget(_message);
    disposition->addWidget(carte, 0, Qt::AlignCenter);
    // No layout of the parent places this layer, so it watches the parent's resize events to keep
    // covering it.
    if (parent)
        parent->installEventFilter(this);
    auto* notifier = &gestionnaire.notifierEtat;
    connect(notifier, &SignalValeurObservable::valeurChangee, this, [this, notifier] { _suivre(notifier->valeur()); });
    _suivre(notifier->valeur());
}

QString VueFeedbackSynchronisationCompact::message() const
{
    return _message->text();
}

void VueFeedbackSynchronisationCompact::_suivre(const EtatSynchronisation& etat)
{
    _message->setText(etat.message);
    // An empty message hides the label, leaving the card with the spinner alone.
    _message->setVisible(!etat.message.isEmpty());
    const bool affiche = feedbackSynchronisationAffiche(etat);
    if (affiche) {
        // Sized again and raised at each shown state, since siblings added to the parent later
        // would otherwise be stacked above the layer.
        _couvrirParent();
        raise();
    }
    setVisible(affiche);
}

void VueFeedbackSynchronisationCompact::_couvrirParent()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

bool VueFeedbackSynchronisationCompact::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == parentWidget() && evenement->type() == QEvent::Resize)
        _couvrirParent();
    // The resize is only observed: the event still reaches the parent.
    return QWidget::eventFilter(objet, evenement);
}

void VueFeedbackSynchronisationCompact::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    // Black at alpha 90 of 255, about 35 %. Child widgets paint after their parent, so the card
    // itself is not dimmed.
    peintre.fillRect(rect(), QColor(0, 0, 0, 90));
}

// The list and the type are not used: the steps shown come from the manager's state.
QWidget* HelperOperationsBlocVues::construireFeedbackSynchronisation(QList<QVariantMap>,
                                                                     GestionnaireFeedbackSynchronisation& gestionnaire,
                                                                     TypeSynchronisation, QWidget* parent)
{
    return new VueFeedbackSynchronisation(gestionnaire, parent);
}

QWidget* HelperOperationsBlocVues::construireFeedbackSynchronisationCompact(GestionnaireFeedbackSynchronisation& gestionnaire,
                                                                            QWidget* parent)
{
    return new VueFeedbackSynchronisationCompact(gestionnaire, parent);
}

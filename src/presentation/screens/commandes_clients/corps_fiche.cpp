#include "presentation/screens/commandes_clients/corps_fiche.h"

#include "presentation/screens/commandes_clients/elements_fiches.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/widget_etat_vide.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

CorpsFiche::CorpsFiche(QVBoxLayout* colonne) : _pile(new QStackedLayout), _vueChargement(new QWidget)
{
    // The stack is in the column before its first view goes in: a view shown by a stack with no
    // widget yet would open as a window of its own and take the activation from the main one.
    colonne->addLayout(_pile, 1);
    auto* centre = new QHBoxLayout(_vueChargement);
    centre->addWidget(new IndicateurRotatif(ElementsFiches::bleu(), 36, 4), 0, Qt::AlignCenter);
    _pile->addWidget(_vueChargement);
}

void CorpsFiche::afficherChargement()
{
    _remplacer(nullptr);
}

void CorpsFiche::afficherErreur(const QString& message, std::function<void()> reessayer, const QString& nomObjet)
{
    QWidget* panneau = WidgetEtatVide::erreur(message, std::move(reessayer));
    panneau->setObjectName(nomObjet);
    _remplacer(panneau);
}

void CorpsFiche::afficherContenu(QWidget* contenu)
{
    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidget(contenu);
    _remplacer(defilement);
}

void CorpsFiche::afficher(QWidget* vue)
{
    _remplacer(vue);
}

void CorpsFiche::_remplacer(QWidget* vue)
{
    QWidget* focus = QApplication::focusWidget();
    const QString focusAvant = focus && _vue && _vue->isAncestorOf(focus) ? focus->objectName() : QString();
    if (_vue) {
        _pile->removeWidget(_vue);
        _vue->deleteLater();
    }
    _vue = vue;
    if (!_vue) {
        _pile->setCurrentWidget(_vueChargement);
        return;
    }
    _pile->addWidget(_vue);
    _pile->setCurrentWidget(_vue);
    if (!focusAvant.isEmpty()) {
        if (auto* cible = _vue->findChild<QWidget*>(focusAvant))
            cible->setFocus();
    }
}

/*
 * Builds a calendar dialog, opens it without blocking the event loop and suspends the caller until
 * it closes. The OK button and the activation of a day both end in accept, Cancel in reject, and
 * only an accepted close returns the selected day.
 */
#include "presentation/widgets/selecteur_date.h"

#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

QCoro::Task<std::optional<QDate>> choisirDate(QWidget* parent, QString titre, QDate minimum, QDate initiale,
                                              QDate maximum, std::optional<QLocale> locale)
{
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("selecteurDate"));
    dialogue->setWindowTitle(titre);
    auto* colonne = new QVBoxLayout(dialogue);
    auto* calendrier = new QCalendarWidget(dialogue);
    calendrier->setObjectName(QStringLiteral("calendrier"));
    if (locale)
        calendrier->setLocale(*locale);
    calendrier->setDateRange(minimum, maximum);
    // std::clamp requires its lower bound not to exceed the upper one. If maximum precedes
    // minimum, the inner max makes both bounds minimum, and the start day becomes minimum.
    calendrier->setSelectedDate(std::clamp(initiale, minimum, std::max(minimum, maximum)));
    calendrier->setGridVisible(true);
    colonne->addWidget(calendrier);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialogue);
    boutons->button(QDialogButtonBox::Cancel)->setText(traduire(QStringLiteral("commun.annuler")));
    QObject::connect(boutons, &QDialogButtonBox::accepted, dialogue, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, dialogue, &QDialog::reject);
    // Enter (or a double click) on a day picks it.
    QObject::connect(calendrier, &QCalendarWidget::activated, dialogue, &QDialog::accept);
    colonne->addWidget(boutons);
    dialogue->open();
    calendrier->setFocus();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // The calendar is a child of the dialog and may have been destroyed with it, so neither is
    // read here.
    if (!resultat)
        co_return std::nullopt;
    // deleteLater acts once control is back in the event loop.
    const QDate choisie = calendrier->selectedDate();
    dialogue->deleteLater();
    if (*resultat != QDialog::Accepted)
        co_return std::nullopt;
    co_return choisie;
}

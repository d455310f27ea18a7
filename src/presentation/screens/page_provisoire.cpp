/*
 * Shows one centred label with the translated title of a menu section and translates it again on a
 * language change; both navigation requests finish at once without effect.
 */
#include "presentation/screens/page_provisoire.h"

#include "plateforme/traductions.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

PageProvisoire::PageProvisoire(SectionMenu section, QWidget* parent)
    : QWidget(parent), _section(section), _titre(new QLabel(traduire(cleLibelleSection(section))))
{
    QFont police = _titre->font();
    police.setPointSize(18);
    _titre->setFont(police);
    _titre->setAlignment(Qt::AlignCenter);
    // Plain text keeps markup characters in a translation from being rendered.
    _titre->setTextFormat(Qt::PlainText);
    auto* colonne = new QVBoxLayout(this);
    colonne->addWidget(_titre);
}

QCoro::Task<> PageProvisoire::naviguerVersProduit(qint64, std::optional<qint64>)
{
    co_return;
}

QCoro::Task<> PageProvisoire::naviguerVersCategorie(qint64)
{
    co_return;
}

void PageProvisoire::changeEvent(QEvent* evenement)
{
    if (evenement->type() == QEvent::LanguageChange)
        _titre->setText(traduire(cleLibelleSection(_section)));
    // The base class handles the event too, whatever its type.
    QWidget::changeEvent(evenement);
}

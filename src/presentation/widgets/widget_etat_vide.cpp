#include "presentation/widgets/widget_etat_vide.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor grisEtatVide(0xFF757575);
const QColor rougeEtatVide(0xFFE53935);
const QColor bleuActionEtatVide(0xFF3282DC);

QLabel* texteCentreEtatVide(const QString& texte, const QString& nom, int points, bool gras)
{
    auto* libelle = new QLabel(texte);
    libelle->setObjectName(nom);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setAlignment(Qt::AlignCenter);
    QFont police = libelle->font();
    police.setPointSize(points);
    police.setBold(gras);
    libelle->setFont(police);
    QPalette palette = libelle->palette();
    palette.setColor(QPalette::WindowText, grisEtatVide);
    libelle->setPalette(palette);
    return libelle;
}

} // namespace

WidgetEtatVide::WidgetEtatVide(Pictogramme pictogramme, const QString& titre, const std::optional<QString>& description,
                               const std::optional<QString>& libelleAction, std::function<void()> action,
                               std::optional<QColor> couleurPictogramme, QWidget* boutonSupplementaire, QWidget* parent)
    : QWidget(parent)
{
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(32, 32, 32, 32);
    colonne->setSpacing(0);
    colonne->addStretch();

    auto* icone = new QLabel;
    icone->setObjectName(QStringLiteral("pictogrammeEtatVide"));
    icone->setPixmap(Pictogrammes::icone(pictogramme, couleurPictogramme.value_or(grisEtatVide)).pixmap(64, 64));
    icone->setAlignment(Qt::AlignCenter);
    colonne->addWidget(icone);
    colonne->addSpacing(16);
    colonne->addWidget(texteCentreEtatVide(titre, QStringLiteral("titreEtatVide"), 18, true));
    if (description) {
        colonne->addSpacing(8);
        colonne->addWidget(texteCentreEtatVide(*description, QStringLiteral("descriptionEtatVide"), 14, false));
    }
    if (libelleAction && action) {
        colonne->addSpacing(16);
        _boutonAction = new QPushButton(Pictogrammes::icone(Pictogramme::ajouter, Qt::white), *libelleAction);
        _boutonAction->setObjectName(QStringLiteral("actionEtatVide"));
        _boutonAction->setStyleSheet(QStringLiteral("QPushButton#actionEtatVide { background-color: %1; color: white;"
                                                    " border-radius: 4px; padding: 8px 16px; }")
                                         .arg(bleuActionEtatVide.name()));
        connect(_boutonAction, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        colonne->addWidget(_boutonAction, 0, Qt::AlignHCenter);
    }
    if (boutonSupplementaire) {
        colonne->addSpacing(8);
        colonne->addWidget(boutonSupplementaire, 0, Qt::AlignHCenter);
    }
    colonne->addStretch();
}

WidgetEtatVide* WidgetEtatVide::aucunResultat(std::function<void()> action, QWidget* parent)
{
    return new WidgetEtatVide(Pictogramme::rechercheBarree, traduire(QStringLiteral("commun.aucun_resultat")),
                              traduire(QStringLiteral("commun.aucun_resultat_description")),
                              traduire(QStringLiteral("commun.vider_filtres")), std::move(action), std::nullopt, nullptr,
                              parent);
}

WidgetEtatVide* WidgetEtatVide::erreur(const QString& message, std::function<void()> action, QWidget* parent)
{
    return new WidgetEtatVide(Pictogramme::erreurContour, message, std::nullopt,
                              traduire(QStringLiteral("commun.reessayer")), std::move(action), rougeEtatVide, nullptr,
                              parent);
}

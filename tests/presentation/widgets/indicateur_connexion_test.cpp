// The connection light drawn for each state: the dot's colour, its halo, and the white symbol
// (none while connecting); the two failure states look alike.
#include "presentation/widgets/core/indicateur_connexion.h"

#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// Pixels inside the dot that are (nearly) white: the symbol.
int pixelsBlancs(const QImage& image, int taille)
{
    const QPoint centre(image.width() / 2, image.height() / 2);
    const int rayon = taille / 2 - 1;
    int blancs = 0;
    for (int y = centre.y() - rayon; y <= centre.y() + rayon; ++y)
        for (int x = centre.x() - rayon; x <= centre.x() + rayon; ++x) {
            const int dx = x - centre.x(), dy = y - centre.y();
            if (dx * dx + dy * dy > rayon * rayon)
                continue;
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 230 && c.green() > 230 && c.blue() > 230)
                ++blancs;
        }
    return blancs;
}

TEST(IndicateurConnexion, PointHaloEtSymboleParEtat)
{
    struct Cas {
        EtatConnexion etat;
        QColor couleur;
        bool symbole;
    };
    const Cas cas[] = {
        {EtatConnexion::deconnecte, QColor("#FF9800"), true},
        {EtatConnexion::connexionEnCours, QColor("#2196F3"), false},
        {EtatConnexion::connecte, QColor("#4CAF50"), true},
        {EtatConnexion::erreurConnexion, QColor("#E53935"), true},
        {EtatConnexion::connexionPerdue, QColor("#E53935"), true},
    };
    const int taille = 24;
    for (const auto& c : cas) {
        SCOPED_TRACE(nomValeur(c.etat).toStdString());
        IndicateurConnexionWidget indicateur(c.etat, taille);
        EXPECT_EQ(indicateur.size(), QSize(taille + 10, taille + 10));
        const QImage image = indicateur.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint centre(image.width() / 2, image.height() / 2);
        // Inside the dot, away from the symbol: the state's colour.
        EXPECT_EQ(image.pixelColor(centre.x(), centre.y() - taille * 2 / 5).rgb(), c.couleur.rgb());
        // Just outside the dot: the halo, a paler tint of the same colour; far corner: nothing.
        const QColor halo = image.pixelColor(centre.x(), centre.y() - taille / 2 - 2);
        const QColor coin = image.pixelColor(0, 0);
        EXPECT_NE(halo, coin);
        EXPECT_NE(halo.rgb(), c.couleur.rgb());
        EXPECT_EQ(pixelsBlancs(image, taille) > 0, c.symbole) << pixelsBlancs(image, taille);
    }

    // The status bar's size: the symbol is still there, and both failures are drawn the same.
    const QImage erreur = IndicateurConnexionWidget(EtatConnexion::erreurConnexion, 12).grab().toImage();
    const QImage perdue = IndicateurConnexionWidget(EtatConnexion::connexionPerdue, 12).grab().toImage();
    EXPECT_EQ(erreur, perdue);
    EXPECT_GT(pixelsBlancs(IndicateurConnexionWidget(EtatConnexion::connecte, 12).grab().toImage(), 12), 0);
    EXPECT_EQ(pixelsBlancs(IndicateurConnexionWidget(EtatConnexion::connexionEnCours, 12).grab().toImage(), 12), 0);
}

} // namespace

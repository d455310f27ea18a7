// The synchronisation progress card as painted (grab()): the percentage colours, the step
// markers' states and size limits, and its trace line on the console.
#include "plateforme/journal_console.h"
#include "support/attente_condition.h"
#include "presentation/widgets/feedback/barre_progression_sync.h"
#include "presentation/widgets/pictogrammes.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Mounts the progress card in a real window, grabs it once as an image, and checks its pixels
// against the expected colours at positions worked out from the geometry the card reports.
// CarteMontree does the mounting, the waiting and the grab in its constructor, so a test only
// reads a finished picture. The console double keeps every debug text in order, which lets a test
// compare the card's trace as a whole list.
class ConsoleBarreObservee : public JournalConsole {
public:
    void debug(const QString& texte) override { lignes.append(texte); }
    QStringList lignes;
};

QList<QVariantMap> etapes(const QStringList& textes)
{
    // Every step gets the same icon; the message is also the key under which the tests give that
    // step's progress.
    QList<QVariantMap> liste;
    for (const QString& t : textes)
        liste.append({{"message", t}, {"icone", static_cast<int>(Pictogramme::coche)}});
    return liste;
}

bool procheDe(const QColor& a, const QColor& b, int tolerance = 12)
{
    // Each channel is compared on its own and alpha is ignored. The default of 12 still separates
    // the closest pair used here: light orange (FF, E0, B2) and grey (E0, E0, E0) differ by 31 in
    // red.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

struct CarteMontree {
    std::shared_ptr<ConsoleBarreObservee> console = std::make_shared<ConsoleBarreObservee>();
    std::unique_ptr<BarreProgressionSync> carte;
    QImage image;

    CarteMontree(int pourcentage, QList<QVariantMap> lesEtapes, QMap<QString, double> progression, int largeur = 600)
    {
        carte = std::make_unique<BarreProgressionSync>(pourcentage, "Produits", "Synchronisation", std::move(lesEtapes),
                                                       std::move(progression), nullptr, console);
        carte->resize(largeur, 520);
        carte->show();
        tests::attendreFenetreExposee(carte.get());
        QTest::qWait(700); // the ring reaches its value
        // The picture is fixed from here on: a later change to the card would not show in it.
        // Widget coordinates are used directly as pixel coordinates, which assumes a device pixel
        // ratio of 1.
        image = carte->grab().toImage();
    }
    // The colour of the marker's circle, beside its icon.
    QColor fondEtape(int index) const
    {
        const QRectF cercle = carte->marqueurs().at(index).cercle;
        // The sample lies 0.38 of the width right of the centre. On a circle 20 wide that is 7.6
        // pixels, inside the radius of 10 but away from the middle, where the icon is.
        return image.pixelColor(QPointF(cercle.center().x() + cercle.width() * 0.38, cercle.center().y()).toPoint());
    }
};

TEST(BarreProgressionSyncTest, LaCouleurSuitLePourcentage)
{
    const QColor rouge(0xE5, 0x39, 0x35), orange(0xFF, 0x98, 0x00), bleu(0x21, 0x96, 0xF3), vert(0x43, 0xA0, 0x47);
    // The pairs sit on both sides of each threshold: 29/30, 59/60 and 89/90. Moving a limit by one
    // in the card makes one of them fail.
    const QList<QPair<int, QColor>> cas{{29, rouge}, {30, orange}, {59, orange}, {60, bleu},
                                        {89, bleu},  {90, vert},   {100, vert}};
    for (const auto& [pourcentage, couleur] : cas) {
        SCOPED_TRACE(pourcentage);
        CarteMontree montree(pourcentage, {}, {});
        // The end of the filled bar is the full colour; the ring's start too.
        const QRectF barre = montree.carte->zoneBarre();
        // Three pixels back from the end of the fill keeps the sample inside it. On a bar 200 wide
        // at 30 %, the fill ends at 60 and the sample is taken at 57.
        const QPointF finBarre(barre.left() + barre.width() * pourcentage / 100.0 - 3, barre.center().y());
        EXPECT_TRUE(procheDe(montree.image.pixelColor(finBarre.toPoint()), couleur));
        const QRectF anneau = montree.carte->zoneAnneau();
        const QPointF debutAnneau(anneau.center().x() + 6, anneau.top() + 4);
        EXPECT_TRUE(procheDe(montree.image.pixelColor(debutAnneau.toPoint()), couleur));
        // Past the fill, the track is grey.
        if (pourcentage < 95)
            EXPECT_TRUE(procheDe(montree.image.pixelColor(QPointF(barre.right() - 2, barre.center().y()).toPoint()),
                                 QColor(0xE0, 0xE0, 0xE0)));
    }
}

TEST(BarreProgressionSyncTest, LesEtapesSuiventLeurProgression)
{
    const QColor gris(0xE0, 0xE0, 0xE0), orangeClair(0xFF, 0xE0, 0xB2), orange(0xFF, 0x98, 0x00);
    {
        // The start of a run: every step grey, even the first; no trace line.
        CarteMontree montree(0, etapes({"Catégories", "Produits", "Images"}), {});
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(procheDe(montree.fondEtape(i), gris)) << i;
        EXPECT_TRUE(montree.console->lignes.isEmpty());
    }
    // "Images" has no entry in the map, and a step without progress must be painted like one not
    // started.
    CarteMontree montree(45, etapes({"Catégories", "Produits", "Images"}), {{"Catégories", 1.0}, {"Produits", 0.5}});
    EXPECT_TRUE(procheDe(montree.fondEtape(0), orange));
    EXPECT_TRUE(procheDe(montree.fondEtape(1), orangeClair));
    EXPECT_TRUE(procheDe(montree.fondEtape(2), gris));
    EXPECT_EQ(montree.carte->marqueurs().at(1).etat, BarreProgressionSync::EtatEtape::enCours);
    // One symbol per step, in step order: done, under way, waiting. Comparing the whole list also
    // requires a single trace line, although the card was shown and grabbed.
    EXPECT_EQ(montree.console->lignes, QStringList{"🎨 [BARRE_SYNC] 🟠🟡⚪ pct=45 \"Produits\""});
}

TEST(BarreProgressionSyncTest, LesMarqueursRestentDansLeursLimites)
{
    struct Cas {
        int nombre;
        int largeur;
        double diametre;
        double points;
    };
    // Eight steps over 300 pixels leave 37.5 each and must give the smallest marker; two over 1000
    // leave 500 each and must give the largest.
    for (const Cas& c : {Cas{8, 300, 20, 6}, Cas{2, 1000, 36, 9}}) {
        SCOPED_TRACE(c.nombre);
        QStringList textes;
        for (int i = 0; i < c.nombre; ++i)
            textes.append(QStringLiteral("Étape numéro %1 au long libellé").arg(i + 1));
        QMap<QString, double> progression;
        for (const QString& t : textes)
            progression.insert(t, 1.0);
        CarteMontree montree(100, etapes(textes), progression, c.largeur);
        const auto& marqueurs = montree.carte->marqueurs();
        // A wrong count ends the test here, before first() could be called on an empty list.
        ASSERT_EQ(marqueurs.size(), c.nombre);
        for (const auto& m : marqueurs) {
            EXPECT_DOUBLE_EQ(m.cercle.width(), c.diametre);
            EXPECT_DOUBLE_EQ(m.taillePolice, c.points);
            EXPECT_TRUE(montree.carte->rect().contains(m.cercle.toRect()));
        }
        // The painted circle is as wide as said: count its orange pixels across its middle.
        const QRectF cercle = marqueurs.first().cercle;
        int orange = 0;
        // The row read lies 0.3 of the height above the centre, where a circle is 0.8 of its
        // diameter wide: about 16 pixels for 20, 29 for 36. Both fall between the bounds of 0.6
        // and 1.0. Starting and ending 3 pixels outside lets a circle painted too wide be counted
        // as such.
        for (int x = static_cast<int>(cercle.left()) - 3; x <= static_cast<int>(cercle.right()) + 3; ++x)
            orange += procheDe(montree.image.pixelColor(x, static_cast<int>(cercle.center().y() - cercle.height() * 0.3)),
                               QColor(0xFF, 0x98, 0x00), 30);
        EXPECT_GE(orange, c.diametre * 0.6);
        EXPECT_LE(orange, c.diametre);
    }
}

} // namespace

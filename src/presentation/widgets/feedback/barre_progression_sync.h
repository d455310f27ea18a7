#pragma once
// The card a page shows in place of its data while its synchronisation runs: a sync icon that
// turns once when the card first shows, the title, a percentage ring and number that move to
// each new value over 500 ms, a bar set at once, the current step's text and one marker per
// planned step (not started, running or done, from its recorded progress). All painted; the
// page's feedback gives it new values with mettreAJour at each change of its state.
//
//     auto* carte = new BarreProgressionSync(etat.pourcentage, etat.message, etat.titre,
//                                            etat.etapesVisuelles, etat.progressionEtapes);
//     carte->mettreAJour(nouvelEtat.pourcentage, …);
#include <QColor>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class IndicateurRotatif;
class JournalConsole;
class QVariantAnimation;

class BarreProgressionSync : public QWidget {
    Q_OBJECT
public:
    // A planned step: "message" its text, "icone" its pictogram (a Pictogramme code).
    BarreProgressionSync(int pourcentage, QString message, QString titre, QList<QVariantMap> etapesVisuelles,
                         QMap<QString, double> progressionEtapes, QWidget* parent = nullptr,
                         std::shared_ptr<JournalConsole> console = {});
    ~BarreProgressionSync() override;

    // The values of a new state: the ring and the number move from what they show now.
    void mettreAJour(int pourcentage, QString message, QString titre, QList<QVariantMap> etapesVisuelles,
                     QMap<QString, double> progressionEtapes);

    // Red below 30, orange to 59, blue to 89, green from 90.
    static QColor couleurPourcentage(int pourcentage);

    enum class EtatEtape { nonCommencee, enCours, terminee };
    // One step marker as painted, in the card's coordinates.
    struct MarqueurEtape {
        QString texte;
        EtatEtape etat = EtatEtape::nonCommencee;
        QRectF cercle;
        QRectF zoneTexte;
        double taillePolice = 9; // points
    };
    const QList<MarqueurEtape>& marqueurs() const { return _marqueurs; }
    // Where the ring and the bar are painted.
    QRectF zoneAnneau() const { return _anneau; }
    QRectF zoneBarre() const { return _barre; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void resizeEvent(QResizeEvent* evenement) override;
    void showEvent(QShowEvent* evenement) override;

private:
    // The row of markers for these values; writes the trace line when progress is recorded.
    void _construireEtapesProgression(int pourcentage);
    // Places the card, its parts and the markers in the current size.
    void _disposer();

    int _pourcentage;
    QString _message;
    QString _titre;
    QList<QVariantMap> _etapes;
    QMap<QString, double> _progression;
    std::shared_ptr<JournalConsole> _console;

    double _valeurAffichee = 0; // the ring and number, from 0 to 100
    double _angleIcone = 0;
    bool _iconeTournee = false;
    QVariantAnimation* _animationValeur;
    QVariantAnimation* _animationIcone;
    IndicateurRotatif* _rondMessage;

    QList<MarqueurEtape> _marqueurs;
    QRectF _carte;
    QRectF _icone;
    QRectF _zoneTitre;
    QRectF _anneau;
    QRectF _barre;
    QRectF _boiteMessage;
    QRectF _rangeeEtapes;
};

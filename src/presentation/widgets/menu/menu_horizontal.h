#pragma once
// The band at the top of the home screen: one button per menu section and the interface-language
// selector. From 1400 px of window width the buttons stand on one row (60 px band, with
// SelecteurLangueWidget); below, on two rows of five columns (80 px band, with
// SelecteurLangueColonneWidget under the waiting-list button). Changes of height and of layout
// are animated over 400 ms. Any button, the current one included, calls back with its section.
#include "config/enumerations.h"

#include <QWidget>
#include <functional>
#include <optional>

class BoutonSection;
class QParallelAnimationGroup;
class QPropertyAnimation;

class MenuHorizontal : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int hauteurBande READ height WRITE setFixedHeight)
public:
    static constexpr int largeurUneRangee = 1400;
    static constexpr int hauteurUneRangee = 60;
    static constexpr int hauteurDeuxRangees = 80;
    static constexpr int dureeAnimationMs = 400;

    MenuHorizontal(SectionMenu sectionActuelle, std::function<void(SectionMenu)> surSection, QWidget* parent = nullptr);

    void definirSectionActuelle(SectionMenu section);
    // The layout shown (the one the band is moving to during an animation).
    bool estSurUneRangee() const { return _uneRangee.value_or(true); }

protected:
    void resizeEvent(QResizeEvent* evenement) override;
    void paintEvent(QPaintEvent* evenement) override;

private:
    QWidget* _construireUneRangee();
    QWidget* _construireDeuxRangees();
    BoutonSection* _construireBouton(SectionMenu section, bool uneRangee);
    void _appliquerDisposition(bool uneRangee);

    std::function<void(SectionMenu)> _surSection;
    QList<BoutonSection*> _boutons;
    QWidget* _contenuUneRangee;
    QWidget* _contenuDeuxRangees;
    QPropertyAnimation* _animationHauteur;
    QParallelAnimationGroup* _animationDisposition;
    QMetaObject::Connection _finDisposition;
    std::optional<bool> _uneRangee;
};

#pragma once
// The debug button at the right end of the status bar: a pill showing the pictogram of the
// latest log message's level, a dot in that level's colour while messages arrived since the
// debug window was last opened, and a short pulse at each new message. Pressing it (mouse,
// Space or Enter) opens the debug window.
#include "services/utils/service_debug.h"

#include <QAbstractButton>
#include <memory>
#include <optional>

class QVariantAnimation;

class BoutonDebugWidget : public QAbstractButton {
    Q_OBJECT
public:
    // Looks the debug log up in the service locator.
    explicit BoutonDebugWidget(QWidget* parent = nullptr);
    ~BoutonDebugWidget() override;

    // Messages received since the window was last opened.
    int compteur() const { return _compteur; }
    const std::optional<MessageDebug>& dernierMessage() const { return _dernierMessage; }
    // The pill's current scale (1.0 at rest, up to 1.2 during the pulse).
    double echelle() const { return _echelle; }
    bool pulsationEnCours() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    void _surNouveauMessage(const MessageDebug& message);
    void _ouvrirFenetre();

    std::shared_ptr<ServiceDebug> _serviceDebug;
    int _compteur = 0;
    std::optional<MessageDebug> _dernierMessage;
    double _echelle = 1.0;
    QVariantAnimation* _pulsation;
};

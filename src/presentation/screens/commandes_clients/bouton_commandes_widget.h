#pragma once
// The status bar's way to the orders and customers: a small rounded chip that opens them as a
// full page over the home screen.
#include <QPushButton>

class BoutonCommandesWidget : public QPushButton {
    Q_OBJECT
public:
    explicit BoutonCommandesWidget(QWidget* parent = nullptr);

private:
    void _ouvrirPageCommandes();
};

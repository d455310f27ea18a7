#pragma once
// The interface-language selectors of the top menu: SelecteurLangueWidget (one-row menu, 90 px,
// closed on the flag and the code "FR" in bold, a success snackbar once the language changed)
// and SelecteurLangueColonneWidget (two-row menu, fills its cell, closed on the flag and the
// language's own name, no snackbar). Both change the language of the whole application through
// the translation facility, which keeps it under "locale". Neither shows tooltips.
#include <QComboBox>

class SelecteurLangueWidget : public QComboBox {
    Q_OBJECT
public:
    static constexpr int largeur = 90;

    explicit SelecteurLangueWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;
    bool event(QEvent* evenement) override;

private:
    void _choisir(int index);
    void _suivreLangueActuelle();
};

class SelecteurLangueColonneWidget : public QComboBox {
    Q_OBJECT
public:
    explicit SelecteurLangueColonneWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;
    bool event(QEvent* evenement) override;

private:
    void _choisir(int index);
    void _traduireEntrees();
};

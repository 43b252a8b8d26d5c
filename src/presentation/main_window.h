#pragma once

#include <QMainWindow>

namespace vx {

class ProviderContainer;

// The application's single window. Until the shell arrives it shows the
// state of the local database.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace vx

// A file in a core folder that includes a widget header: the boundary check must reject it.
#include <QtCore/QString>
#include <QPushButton>

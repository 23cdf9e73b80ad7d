/*
 * Merges an about record with the application's defaults and shows the result in a GtkAboutDialog.
 * The two steps are separate: about_to_show returns a merged copy and changes neither argument,
 * while show_about_panel reads the fields it is given and leaves unset ones out of the dialog. The
 * dialog ends itself when closed, so no pointer to it is kept.
 */
#include "platform/webkitgtk/about_panel.hpp"

#include <string>
#include <vector>

#include "platform/glib/glib_holders.hpp"
#include "platform/glib/pixbuf.hpp"

namespace lomir::platform::webkitgtk {

AboutInfo about_to_show(const std::optional<AboutInfo>& record, const AboutInfo& defaults) {
  AboutInfo info = record.value_or(AboutInfo{});
  if (!info.name) info.name = defaults.name;
  // A record that has only a short version keeps it alone. Were the default filled in as well, the
  // panel would show the default, since it prefers version to short_version.
  if (!info.version && !info.short_version) info.version = defaults.version;
  if (!info.icon) info.icon = defaults.icon;
  return info;
}

void show_about_panel(GtkWindow* parent, const AboutInfo& info) {
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  const char* program = info.name ? info.name->c_str() : g_get_application_name();
  if (info.version || info.short_version) {
    gtk_about_dialog_set_version(dialog, (info.version ? *info.version : *info.short_version).c_str());
  }
  if (info.copyright) gtk_about_dialog_set_copyright(dialog, info.copyright->c_str());
  // The test is on presence, not content: credits are used only when comments is unset, so
  // comments set to an empty string still win.
  if (const auto& comments = info.comments ? info.comments : info.credits) {
    gtk_about_dialog_set_comments(dialog, comments->c_str());
  }
  if (info.website) {
    gtk_about_dialog_set_website(dialog, info.website->c_str());
    if (info.website_label) gtk_about_dialog_set_website_label(dialog, info.website_label->c_str());
  }
  if (!info.authors.empty()) {
    std::vector<const gchar*> authors;
    for (const std::string& author : info.authors) authors.push_back(author.c_str());
    // GTK reads the array up to a null entry. It copies the strings, so the vector may go at the
    // end of the block.
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(dialog, authors.data());
  }
  if (info.license) {
    gtk_about_dialog_set_license(dialog, info.license->c_str());
    gtk_about_dialog_set_wrap_license(dialog, TRUE);
  }
  if (info.icon) {
    if (const auto logo = glib::pixbuf_from(*info.icon, 0)) {
#if GTK_CHECK_VERSION(4, 0, 0)
      const auto texture = glib::GObjectRef<GdkTexture>::adopt(gdk_texture_new_for_pixbuf(logo.get()));
      gtk_about_dialog_set_logo(dialog, GDK_PAINTABLE(texture.get()));
#else
      gtk_about_dialog_set_logo(dialog, logo.get());
#endif
    }
  }
  if (program != nullptr) gtk_about_dialog_set_program_name(dialog, program);
  if (parent != nullptr) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
#if GTK_CHECK_VERSION(4, 0, 0)
  gtk_window_present(GTK_WINDOW(dialog));  // closing it destroys it
#else
  // A GTK 3 dialog stays open after a response unless something destroys it.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(GTK_WIDGET(dialog));
#endif
}

}  // namespace lomir::platform::webkitgtk

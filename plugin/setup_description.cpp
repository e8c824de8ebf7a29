/*
 * Supplies the fixed XML text that describes the plug-in's menu and toolbar, with the command
 * identifiers they use.
 */
#include "plugin/setup_description.h"

namespace flashet::plugin {

// The view points to static storage, so it stays valid while the module is loaded and the caller
// frees nothing.
std::string_view SetupDescription() {
  // Lists are written in brackets with colons between names, and a menu or toolbar entry is an
  // element named like its command. An identifier such as TRV_WRITE_FLASH recurs in lists, element
  // names and COMMAND_ID, so a rename must change them all together.
  static constexpr std::string_view kText =
      "<GUI_PLUGIN><FRAMEWORK><NAME>Tarvel_AVR_programmer</NAME>"
      "<COMMAND_LIST>[TRV_SHOWME:TRV_WRITE_FLASH:TRV_WRITE_EEPROM:TRV_READ_EEPROM]</COMMAND_LIST></FRAMEWORK>"
      "<MENUS><MENU_NAMES>[TOOLS]</MENU_NAMES><TOOLS>"
      "<MENU_TEXT>Tarvel AVR programmer</MENU_TEXT><SUB_MENU>TRUE</SUB_MENU>"
      "<MENU_NAMES>[TRV_SHOWME:TRV_WRITE_FLASH:TRV_WRITE_EEPROM:TRV_READ_EEPROM]</MENU_NAMES>"
      "<TRV_SHOWME><MENU_TEXT>Connect</MENU_TEXT><SUB_MENU>FALSE</SUB_MENU>"
      "<TOOLTIP_HELP>Show Tarvel AVR programmer dialog</TOOLTIP_HELP>"
      "<COMMAND_ID>TRV_SHOWME</COMMAND_ID></TRV_SHOWME><TRV_WRITE_FLASH>"
      "<MENU_TEXT>Write Flash</MENU_TEXT><SUB_MENU>FALSE</SUB_MENU>"
      "<TOOLTIP_HELP>Write Flash memory</TOOLTIP_HELP>"
      "<COMMAND_ID>TRV_WRITE_FLASH</COMMAND_ID></TRV_WRITE_FLASH></TOOLS></MENUS><TOOLBARS>"
      "<TOOLBAR_NAMES>[Tarvel_AVR_programmer]</TOOLBAR_NAMES><Tarvel_AVR_programmer>"
      "<COMMAND_LIST>[TRV_SHOWME:TRV_WRITE_FLASH]</COMMAND_LIST><TRV_SHOWME>"
      "<COMMAND_ID>TRV_SHOWME</COMMAND_ID>"
      "<TOOLTIP_HELP>Tarvel AVR programmer dialog</TOOLTIP_HELP>"
      "<BITMAPID>207</BITMAPID></TRV_SHOWME><TRV_WRITE_FLASH>"
      "<COMMAND_ID>TRV_WRITE_FLASH</COMMAND_ID><TOOLTIP_HELP>Write Flash memory</TOOLTIP_HELP>"
      "<BITMAPID>208</BITMAPID></TRV_WRITE_FLASH></Tarvel_AVR_programmer></TOOLBARS></GUI_PLUGIN>";
  return kText;
}

}  // namespace flashet::plugin

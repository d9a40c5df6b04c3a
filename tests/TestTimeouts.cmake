# Included by ctest after the discovered tests are defined. Every test has a
# time-out of about three times its usual time on a loaded two-core machine,
# and at least a minute (the default given where the tests are discovered):
# a hung test fails within its own time-out instead of holding the run (the
# GUI tests' watchdog fails it 15 to 20 s before, naming the modal windows it
# found). The
# longest tests are also given a cost, so a fresh run (without ctest's
# timing records) starts them first and they do not make the run's tail.
function(qm_long_test name seconds)
  math(EXPR limit "${seconds} * 3")
  math(EXPR watchdog "${limit} - 20")
  set_tests_properties("${name}" PROPERTIES TIMEOUT ${limit} COST ${seconds}
    ENVIRONMENT QM_TEST_LIMIT_SECONDS=${watchdog})
endfunction()

# Usual seconds of each test that takes longer than 20 s there. The window
# tests that start together at the head of the run (the longest first) share
# the machine with the hostile-picture tests' compression of gigapixel covers:
# the figures given for every format read back, the main window's looks, the
# menus' looks and the quit with an in-place editor are what they take so.
# The hundred-thousand-song list: 42 s alone on one quiet core.
qm_long_test("SongListScale.AHundredThousandSongsWithLongPathsSaveAndReloadWhole" 120)
# Every format written and read back starts beside the hostile song files
# test, which writes and reads 420 MB. On two cores with four busy loops it
# takes 227 s alone and ran past 300 s beside the main window's looks.
qm_long_test("EndToEnd.EveryFormatReadsBack" 300)
qm_long_test("EndToEnd.AUserWorksThroughEveryFeature" 150)
# The quit after a burn: a burn onto an image target, its question and a quit
# (27 to 58 s on two cores with four busy loops beside them).
qm_long_test("Main.AQuitAfterTheBurnAsksNothingAboutBurning" 50)
# The burn's question over the cancel question, with no window manager, under
# openbox and under xfwm4 (19 s on a loaded machine; 20 to 40 s on two cores
# with four busy loops).
qm_long_test("Main.TheBurnsQuestionOverTheCancelQuestionTakesItsOwnAnswer" 40)
qm_long_test("WmaEncoder.RatesAndBitRatesDecodeBackAligned" 30)
qm_long_test("CompressedFileWrite.WrittenFilesReadBack" 25)
# Covers made from gigabytes of pixels and an 8192 x 4320 video encoded.
qm_long_test("MediaDecoder.OpensNoPictureOrVideoDecoder" 40)
# Songs cut short in every container, each beside the reference decoder's
# reading of the same bytes.
qm_long_test("CutShortSongs.OpenWithTheSamplesTheirBytesHold" 40)
qm_long_test("MediaDecoder.Mp4LayoutsOfOtherWritersOpen" 30)
# An M4A cut at nine points of its item list, and whole, each opened and read
# by the command-line tools too (15 to 22 s on two cores with four busy
# loops).
qm_long_test("QuickTimeReadTags.AFileCutInItsItemListKeepsWhatItHoldsWhole" 25)
# Covers of 64 MiB written into an MP3, a WMA and an MP4 file and read back,
# each with one byte more refused.
qm_long_test("CoverBudget.EverySourceHoldsTheBudgetAndCopiesOnce" 30)
# The main window's looks wait for each pictured window's own area to be
# drawn and at rest, in two languages, a capture of the screen each check
# (135 s at the head of a run on eight cores; 243 s on two busy cores).
qm_long_test("MainLooks.WindowNumbersSessionAndDialogs" 245)
qm_long_test("MenuLooks.MenusShortcutsAndAbout" 95)
qm_long_test("Actions.AddingSongs" 25)
# Three starts of the sanitizer-built program, each waited for by its window.
qm_long_test("Program.StartQuitCrashAndSignals" 30)
# A start waited for until it rests (seconds of it), a later start's song
# waited for on the screen.
qm_long_test("Program.SleepsAtRestAndShowsAHandedOverSongAtOnce" 25)
qm_long_test("Quit.WhileAnInPlaceEditorHoldsTheFocus" 40)
# Fifteen opens of a box under xfwm4 with four threads spinning beside it.
qm_long_test("DialogsUnderWindowManagersInJapanese.EscapeOnTheSaveQuestionAnswersCancelUnderXfwm4" 40)
# One start each; six covers made (two of them compressed from a gigabyte of
# pixels) and handed over by later starts, or three picture files; each
# information sheet opened and closed.
qm_long_test("HostilePictures.AsCoversOfMp3FilesOnALaterStartsCommandLine" 130)
qm_long_test("HostilePictures.AsPictureFilesOfSongsInASongList" 60)
qm_long_test("Quit.WhileTheStartOfABurnAsksItsQuestion" 25)
# Ten export sheets opened by real keys and closed, with four threads spinning
# beside them.
qm_long_test("Main.ASheetSlidingInKeepsTheCommandsOff" 50)
# Each sheet of the main window opened by its key and closed every way, the
# confirmed work done (an export, a burn onto an image target, a disc's songs
# added), the export sheet opened after each way (22 to 27 s on two cores
# with two busy loops beside them).
foreach(sheet Export Burn Information Preferences OpenDisc)
  qm_long_test("MainWindowSheets/EveryWayOut.GivesTheCommandsBack/${sheet}  # GetParam() = ${sheet}" 30)
endforeach()
# Three starts of the sanitizer-built program, each quit as a sheet slides in.
qm_long_test("Quit.WhileASheetSlidesIn" 55)
# The program under a real window manager, each dialog clicked around and
# closed; the burn sheet's test burns onto an image target.
qm_long_test("DesktopWindows.BurnSheetUnderOpenbox" 25)
qm_long_test("DesktopWindows.BurnSheetUnderXfwm4" 25)
qm_long_test("DesktopWindows.BatchEditorUnderOpenbox" 20)
qm_long_test("DesktopWindows.BatchEditorUnderXfwm4" 20)
# Two starts under openbox, each with six minimises and restores (one left
# minimised for a few seconds).
qm_long_test("MinimiseRestore.LeastHeightUnderOpenbox" 20)
qm_long_test("MinimiseRestore.TallestHeightUnderOpenbox" 20)
qm_long_test("MinimiseRestore.LeastHeightMinimisedAtOnceUnderOpenbox" 20)
qm_long_test("MinimiseRestore.TallestHeightMinimisedAtOnceUnderOpenbox" 20)
qm_long_test("MinimiseRestore.PutBackWhenLeftWhereItsFrameBelongsUnderOpenbox" 20)
qm_long_test("MinimiseRestore.MinimisedWhileFramedWithTheProgramHeldUnderOpenbox" 40)
# Six song files of up to 240 MB written, each added to the built program and
# its sheet opened.
qm_long_test("HostileSongFiles.ListedOrRefusedInBoundedMemory" 160)
# The preferences' and the export sheet's folder fields under a real window
# manager on a machine kept busy by the test: eight choosers opened, typed
# into or closed by Escape.
qm_long_test("FolderChoosersInEnglish.TakeATypedPathAndEscapeUnderOpenbox" 45)
qm_long_test("FolderChoosersInEnglish.TakeATypedPathAndEscapeUnderXfwm4" 45)
qm_long_test("FolderChoosersInJapanese.TakeATypedPathAndEscapeUnderOpenbox" 45)
qm_long_test("FolderChoosersInJapanese.TakeATypedPathAndEscapeUnderXfwm4" 45)
qm_long_test("FolderFields.ReturnInTheChoosersFieldChoosesTheFolderItNames" 25)
# Five starts under openbox, and five under xfwm4, with four cores kept busy
# and the window manager at a low priority once it is ready, each with a
# minimise and a restore (125 to 175 s each on two cores with four busy loops
# beside them).
qm_long_test("MainWindowAtStart.EveryStartUnderOpenboxOnABusyMachine" 150)
qm_long_test("MainWindowAtStart.EveryStartUnderXfwm4OnABusyMachine" 150)
# Two starts of the program under a window manager, each waited for until
# its window rests.
qm_long_test("MenuTitleClick.UnderXfwm4" 60)
qm_long_test("MenuTitleClick.UnderOpenbox" 50)

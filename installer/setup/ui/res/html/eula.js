// The agreement page: fits the frame between the header and the footer,
// shows the online agreement (the dialog argument) in it, and returns the
// user's answer as the dialog's return value: 6 accepted with the optional
// box ticked, 1 accepted without it, 2 back.
function fitFrame() {
  var frame = document.getElementById('ifr');
  var footer = document.getElementById('footer');
  var height = footer.getBoundingClientRect().top -
               frame.getBoundingClientRect().top;
  if (height > 0)
    frame.style.height = height + 'px';
}

function onLoad() {
  fitFrame();
  var argument = window.dialogArguments;
  if (argument)
    document.getElementById('ifr').src = argument;
}

function closeWith(value) {
  window.returnValue = value;
  window.close();
}

function onAccept() {
  closeWith(document.getElementById('accept').checked ? 6 : 1);
  return false;
}

function onBack() {
  closeWith(2);
}

window.onload = onLoad;
window.onresize = fitFrame;

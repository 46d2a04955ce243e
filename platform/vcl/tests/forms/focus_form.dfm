object TFocusForm
end
